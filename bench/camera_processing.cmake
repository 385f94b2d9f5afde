# The camera's decoding and processing: a stored HQ frame processed with each filter beside
# libswscale's conversion and scaling of the same planes, composite decoding of a frame and the
# colour preview's block beside libswscale's conversion of as many pixels.
find_package(PkgConfig REQUIRED)
pkg_check_modules(NORV_BENCH_CAMERA_PROCESSING_SWSCALE REQUIRED IMPORTED_TARGET libswscale libavutil)
norv_add_bench(camera_processing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/camera_processing_bench.cpp
               LIBS fotrixp_core PkgConfig::NORV_BENCH_CAMERA_PROCESSING_SWSCALE SMOKE_ARGS 1)
target_link_libraries(bench_camera_processing PRIVATE norv_test_fotrixp_internals)
