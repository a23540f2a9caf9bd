# The input layer's catalogs, which both programs search.
if(SKALD_WITH_QT)
  skald_add_bench(inputs SOURCES inputs.cpp $<TARGET_OBJECTS:skald_heap_counter> LIBS skald_inputs)
endif()
