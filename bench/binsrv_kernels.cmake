# binsrv2's bitmap surface: every kernel with both tables in MPixel/s, the copies and fills beside
# memcpy, compositing and bilinear enlargement beside pixman, the resize and the cubic resampler
# beside libswscale, and the palette conversion as a whole command beside ImageMagick's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
pkg_check_modules(NORV_BENCH_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
norv_add_bench(binsrv_kernels SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binsrv_kernels_bench.cpp
               LIBS binsrv_core PkgConfig::NORV_BENCH_PIXMAN PkgConfig::NORV_BENCH_SWSCALE SMOKE_ARGS 32 24 1)
target_include_directories(bench_binsrv_kernels PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
target_compile_definitions(bench_binsrv_kernels PRIVATE BINSRVPIC_PATH="$<TARGET_FILE:binsrvpic>")
add_dependencies(bench_binsrv_kernels binsrvpic binsrv2 pixvert2)
