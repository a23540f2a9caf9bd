skald_add_bench(playback SOURCES playback.cpp LIBS skald_playback skald_bench_report)
