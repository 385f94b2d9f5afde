# The camera's acquisition: the port transport's nibble readout beside a bare loop of the same
# register calls on the simulated port, and the noise filter across lines beside libswscale's
# conversion of a frame of the same size.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_CAMERA_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
norv_add_bench(camera_acquisition SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_acquisition_bench.cpp
               LIBS fotrixp_core PkgConfig::NORV_BENCH_CAMERA_SWSCALE SMOKE_ARGS 4096 1)
target_link_libraries(bench_camera_acquisition PRIVATE norv_test_fotrixp_internals)
