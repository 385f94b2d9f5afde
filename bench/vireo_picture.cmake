norv_add_bench(vireo_picture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_picture_bench.cpp LIBS vireo_core
               SMOKE_ARGS 300 200 1)
target_link_libraries(bench_vireo_picture PRIVATE norv_test_vireo_internals)
