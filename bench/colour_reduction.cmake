norv_add_bench(colour_reduction SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/colour_reduction_bench.cpp
               LIBS pixvert_core foundation_comutils SMOKE_ARGS 160 120)
target_link_libraries(bench_colour_reduction PRIVATE norv_test_pixvert_internals)
# Both sides are timed as whole commands; ours through the conversion driver.
target_compile_definitions(bench_colour_reduction PRIVATE PIXCONV_PATH="$<TARGET_FILE:pixconv>")
add_dependencies(bench_colour_reduction pixconv pixvert2)
