# The storyboard's frames while a gap opens and closes on a 50-item strip (each slot frame moves
# the item sprites and the display composes and presents the strip), beside pixman compositing
# the same sprites; both in-process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(storyboard SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/storyboard_bench.cpp
               LIBS tellarion_app norv_test_tellarion_app_internals foundation_comutils PkgConfig::NORV_BENCH_PIXMAN
               SMOKE_ARGS 2)
tellarion_add_app_resources(bench_storyboard)
target_compile_definitions(bench_storyboard PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_storyboard zxr_mmx pixvert2 storyboard_cells)
