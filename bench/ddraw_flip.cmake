norv_add_bench(ddraw_flip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_flip_bench.cpp SMOKE_ARGS --rounds 2)
target_include_directories(bench_ddraw_flip PRIVATE ${PROJECT_SOURCE_DIR}/platform)
