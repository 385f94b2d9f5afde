# The picture browser's full-screen view zooming a large picture beside vips resizing one frame.
norv_add_bench(picture_view SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_view_bench.cpp LIBS imageroamer_core
               SMOKE_ARGS --size 600x400 --steps 10)
target_compile_definitions(bench_picture_view PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_picture_view zxr_mmx pixvert2 rvx binlook regsvr32)
