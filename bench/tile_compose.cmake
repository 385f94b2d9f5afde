# The bin browser's tile view scrolling 5,000 tiles a row at a time, beside pixman compositing
# the same tiles into an image; both in-process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(tile_compose SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tile_compose_bench.cpp
               LIBS rvx_core PkgConfig::NORV_BENCH_PIXMAN SMOKE_ARGS 300)
target_link_libraries(bench_tile_compose PRIVATE norv_test_rvx_internals)
target_compile_definitions(bench_tile_compose PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_tile_compose zxr_mmx)
