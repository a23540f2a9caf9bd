# The demo content that `make run` plays: a MUS playlist with its parts and endings, and a small
# game folder with a KEY index, an archive of named sounds and their string tables.
add_executable(make-demo ${CMAKE_CURRENT_LIST_DIR}/make_demo.cpp)
target_link_libraries(make-demo PRIVATE skald_test_support)

set(SKALD_DEMO_DIR "${CMAKE_BINARY_DIR}/demo")
add_custom_command(
  OUTPUT "${SKALD_DEMO_DIR}/DEMO.mus"
  BYPRODUCTS "${SKALD_DEMO_DIR}/game/chitin.key"
  COMMAND make-demo "${SKALD_DEMO_DIR}"
  DEPENDS make-demo
  COMMENT "Synthesizing the demo playlist and game folder in ${SKALD_DEMO_DIR}"
  VERBATIM)
add_custom_target(demo ALL DEPENDS "${SKALD_DEMO_DIR}/DEMO.mus")
