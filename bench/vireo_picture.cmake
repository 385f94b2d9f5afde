norv_add_bench(vireo_picture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_picture_bench.cpp LIBS vireo_core
               SMOKE_ARGS 300 200 1)
target_include_directories(bench_vireo_picture PRIVATE ${PROJECT_SOURCE_DIR}/vireo ${PROJECT_SOURCE_DIR}/vireo/tests)
