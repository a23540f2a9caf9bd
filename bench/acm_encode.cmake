skald_add_bench(acm_encode SOURCES ${CMAKE_CURRENT_LIST_DIR}/acm_encode.cpp
                LIBS skald_acm skald_heap_counter PkgConfig::SNDFILE)
