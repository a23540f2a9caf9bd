skald_add_bench(archives SOURCES archives.cpp LIBS skald_archives)
