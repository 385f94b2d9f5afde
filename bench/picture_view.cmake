# The picture browser's full-screen view zooming a large picture beside pixman doing the same zoom
# steps into a frame of the screen.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(picture_view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_view_bench.cpp
               LIBS imageroamer_core PkgConfig::NORV_BENCH_PIXMAN SMOKE_ARGS --size 600x400 --steps 10)
target_compile_definitions(bench_picture_view PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_picture_view zxr_mmx pixvert2 rvx binlook regsvr32)
