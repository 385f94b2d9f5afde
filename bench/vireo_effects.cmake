# The effect player's frames at 8 and 16 bits beside memcpy and beside ffmpeg's xfade transition
# alone at the same bytes a pixel.
norv_add_bench(vireo_effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_effects_bench.cpp LIBS vireo_core
               SMOKE_ARGS 4 1)
target_link_libraries(bench_vireo_effects PRIVATE norv_test_vireo_internals)
