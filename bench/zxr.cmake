norv_add_bench(zxr SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zxr_bench.cpp LIBS zxr_kernels SMOKE_ARGS 400 300)
