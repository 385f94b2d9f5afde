norv_add_bench(ddraw_flip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_flip_bench.cpp SMOKE_ARGS --rounds 2)
target_link_libraries(bench_ddraw_flip PRIVATE norv_test_internals)
