norv_add_bench(vireo_effects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_effects_bench.cpp LIBS vireo_core
               SMOKE_ARGS 4 1)
target_include_directories(bench_vireo_effects PRIVATE ${PROJECT_SOURCE_DIR}/vireo ${PROJECT_SOURCE_DIR}/vireo/tests)
