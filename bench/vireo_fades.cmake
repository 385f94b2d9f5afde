norv_add_bench(vireo_fades SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_fades_bench.cpp LIBS vireo_core SMOKE_ARGS 1)
target_include_directories(bench_vireo_fades PRIVATE ${PROJECT_SOURCE_DIR}/vireo ${PROJECT_SOURCE_DIR}/vireo/tests)
