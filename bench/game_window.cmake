# The game window is a Qt layer.
if(SKALD_WITH_QT)
  skald_add_bench(game_window SOURCES game_window.cpp LIBS skald_ui)
endif()
