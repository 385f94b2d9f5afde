# The bin browser's folder listing and its five orders against find piped to sort -f.
norv_add_bench(bin_listing SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bin_listing_bench.cpp LIBS rvx_core SMOKE_ARGS --count 300)
target_link_libraries(bench_bin_listing PRIVATE norv_test_rvx_internals)
