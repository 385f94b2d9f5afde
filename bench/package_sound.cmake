# The package sound reduction against sox doing the same conversions.
if(TARGET tellarion_core)
  norv_add_bench(package_sound SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_sound_bench.cpp LIBS tellarion_core
                 SMOKE_ARGS 1 1)
  target_compile_definitions(bench_package_sound PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
  if(TARGET packsound)
    add_dependencies(bench_package_sound packsound)
  endif()
endif()
