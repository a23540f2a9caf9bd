# acm-facts: writes a short phrase as an ACM stream in memory, decodes it and prints its facts.
add_executable(acm-facts ${CMAKE_CURRENT_LIST_DIR}/acm_facts.cpp)
target_link_libraries(acm-facts PRIVATE skald_acm skald_test_support)
