norv_add_bench(vireo_audio SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_audio_bench.cpp LIBS vireo_core SMOKE_ARGS 2)
target_include_directories(bench_vireo_audio PRIVATE ${PROJECT_SOURCE_DIR}/vireo)
