# binsrv2's picon codec beside libjpeg-turbo at quality 75 (in-process), and binsrvpicon get over
# JPEG photographs, cold and from its cache, beside ImageMagick's thumbnails (whole commands).
find_package(JPEG REQUIRED)
norv_add_bench(picon_codec SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_codec_bench.cpp LIBS binsrv_core JPEG::JPEG
               SMOKE_ARGS --rounds 2 --photos 3)
target_include_directories(bench_picon_codec PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
target_compile_definitions(bench_picon_codec PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_picon_codec binsrvpicon binsrv2 pixvert2 rvx_test_look regsvr32)
