# Reading cached picons through the picon cache against pread of the same blocks.
norv_add_bench(picon_hits SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_hits_bench.cpp SMOKE_ARGS --count 50)
target_compile_definitions(bench_picon_hits PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
target_include_directories(bench_picon_hits PRIVATE ${PROJECT_SOURCE_DIR}/rvx/include ${PROJECT_SOURCE_DIR}/zxr/include)
add_dependencies(bench_picon_hits rvx zxr_mmx pixvert2 rvx_test_look)
