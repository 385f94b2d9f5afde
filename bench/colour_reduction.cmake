norv_add_bench(colour_reduction SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_reduction_bench.cpp
               LIBS pixvert_core foundation_comutils SMOKE_ARGS 160 120)
target_link_libraries(bench_colour_reduction PRIVATE norv_test_pixvert_internals)
