# The programs' start-up (a run that does nothing) against unzip's and sox's.
norv_add_bench(startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/startup_bench.cpp SMOKE_ARGS 1)
target_compile_definitions(bench_startup PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
foreach(program pixconv selfopener packsound packshow regtool rjv fxplay)
  if(TARGET ${program})
    add_dependencies(bench_startup ${program})
  endif()
endforeach()
