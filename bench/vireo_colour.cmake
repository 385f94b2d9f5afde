if(TARGET vireo_core)
  norv_add_bench(vireo_colour SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_colour_bench.cpp
                 LIBS vireo_core foundation_comutils SMOKE_ARGS 64 48 1)
  target_link_libraries(bench_vireo_colour PRIVATE norv_test_vireo_internals)
endif()
