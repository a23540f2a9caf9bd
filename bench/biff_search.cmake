# The archive browser is a Qt layer.
if(SKALD_WITH_QT)
  skald_add_bench(biff_search SOURCES biff_search.cpp LIBS skald_ui)
endif()
