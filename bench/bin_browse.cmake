# binbrowse opening a folder of JPEG photographs until the picons in view are shown, cold and from
# the picon cache, beside ImageMagick's thumbnails of the files in view (whole commands).
norv_add_bench(bin_browse SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bin_browse_bench.cpp SMOKE_ARGS --photos 3)
target_compile_definitions(bench_bin_browse PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
add_dependencies(bench_bin_browse binbrowse pixvert2 binlook)
