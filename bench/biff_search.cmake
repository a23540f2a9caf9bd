# The archive browser's search lives in the Qt layers.
if(TARGET skald_ui)
  skald_add_bench(biff_search SOURCES biff_search.cpp LIBS skald_ui)
endif()
