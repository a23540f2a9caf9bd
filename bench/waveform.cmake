skald_add_bench(waveform SOURCES waveform.cpp LIBS skald_waveform)
