# The options dialog's preview updates beside cjpeg plus djpeg, and the picture view's zoom
# steps beside pixman doing the same steps.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(options_preview SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/options_preview_bench.cpp
               LIBS pixvertoptionsui_core foundation_comutils PkgConfig::NORV_BENCH_PIXMAN
               SMOKE_ARGS --rounds 1 --size 320x240 --zoom-size 800x600)
target_include_directories(bench_options_preview PRIVATE ${PROJECT_SOURCE_DIR}/pixvertoptionsui)
target_compile_definitions(bench_options_preview PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_options_preview pixvert2 ctlkit2 zxr_mmx Pixvert2R)
