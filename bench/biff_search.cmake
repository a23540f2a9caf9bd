skald_add_bench(biff_search SOURCES biff_search.cpp LIBS skald_ui)
