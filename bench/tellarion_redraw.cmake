# The authoring program's paint-and-redraw of its main window with a full storyboard, beside
# pixman compositing the same layers into an image; both in-process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(tellarion_redraw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_redraw_bench.cpp
               LIBS tellarion_app norv_test_tellarion_app_internals foundation_comutils PkgConfig::NORV_BENCH_PIXMAN
               SMOKE_ARGS 20)
tellarion_add_app_resources(bench_tellarion_redraw)
target_compile_definitions(bench_tellarion_redraw PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_tellarion_redraw zxr_mmx ctlkit2 vireo)
