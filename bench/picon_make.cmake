# Making picons of large JPEGs through the picon cache against vipsthumbnail and ImageMagick.
norv_add_bench(picon_make SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_make_bench.cpp
               SMOKE_ARGS --count 3 --size 300x200 --rounds 1)
target_compile_definitions(bench_picon_make PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
target_include_directories(bench_picon_make PRIVATE ${PROJECT_SOURCE_DIR}/rvx/include ${PROJECT_SOURCE_DIR}/zxr/include)
add_dependencies(bench_picon_make rvx zxr_mmx pixvert2 rvx_test_look)
