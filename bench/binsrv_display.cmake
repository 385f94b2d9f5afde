# binsrv2's display window composing and presenting grids of picture cells (a 546 x 116 strip of
# pad cells and a 640 x 480 area of 64 x 48 cells), tiled and untiled, beside cairo composing the
# same sprites into an image surface; both in-process.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_CAIRO REQUIRED IMPORTED_TARGET cairo)
norv_add_bench(binsrv_display SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binsrv_display_bench.cpp
               LIBS binsrv_core PkgConfig::NORV_BENCH_CAIRO SMOKE_ARGS 2)
target_include_directories(bench_binsrv_display PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
