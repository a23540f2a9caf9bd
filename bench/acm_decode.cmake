skald_add_bench(acm_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/acm_decode.cpp
                ${CMAKE_CURRENT_LIST_DIR}/straightforward_acm.cpp
                LIBS skald_acm skald_bench_report PkgConfig::VORBIS)
