# The packager's streams against gzip and pigz compressing the same bytes.
if(TARGET tellarion_core)
  norv_add_bench(package SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_bench.cpp LIBS tellarion_core
                 SMOKE_ARGS 1 1)
  target_include_directories(bench_package PRIVATE ${PROJECT_SOURCE_DIR}/pixvert/include)
  add_dependencies(bench_package pixvert2)
endif()
