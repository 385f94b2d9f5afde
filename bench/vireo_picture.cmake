# The engine's load of a large JPEG onto a 640x480 16-bit frame, through the picture library as a
# show's play loads it and through its own decoder, beside djpeg (whole commands).
norv_add_bench(vireo_picture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_picture_bench.cpp LIBS vireo_core
               SMOKE_ARGS 300 200 1)
target_link_libraries(bench_vireo_picture PRIVATE norv_test_vireo_internals)
target_compile_definitions(bench_vireo_picture PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_vireo_picture pixvert2 regsvr32)
