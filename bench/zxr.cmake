norv_add_bench(zxr SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/zxr_bench.cpp LIBS zxr_kernels SMOKE_ARGS 400 300)
# It times the kernels themselves, named from the library's folder ("kernels/resize.h").
target_link_libraries(bench_zxr PRIVATE norv_test_zxr_internals)
# The resize is timed as whole commands, ours through the resize driver.
target_compile_definitions(bench_zxr PRIVATE ZXRRESIZE_PATH="$<TARGET_FILE:zxrresize>" PIXCONV_PATH="$<TARGET_FILE:pixconv>")
add_dependencies(bench_zxr zxrresize pixconv pixvert2 zxr_mmx)
