norv_add_bench(compound_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/compound_file_bench.cpp SMOKE_ARGS --mib 2)
