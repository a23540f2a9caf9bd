skald_add_bench(acm_decode SOURCES ${CMAKE_CURRENT_LIST_DIR}/acm_decode.cpp LIBS skald_acm PkgConfig::VORBIS)
