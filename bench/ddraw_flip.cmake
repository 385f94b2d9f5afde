# The pixel work of a full-screen flip (8- and 16-bit back buffers to the 32-bit frame) beside
# pixman doing the same conversion.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
norv_add_bench(ddraw_flip SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_flip_bench.cpp
               LIBS PkgConfig::NORV_BENCH_PIXMAN SMOKE_ARGS --rounds 2)
target_link_libraries(bench_ddraw_flip PRIVATE norv_test_internals)
