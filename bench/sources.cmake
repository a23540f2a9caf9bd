skald_add_bench(sources SOURCES sources.cpp LIBS skald_sources)
