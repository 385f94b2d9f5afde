# The demo show played headless with and without frame capture.
if(TARGET TellarionPlayer AND TARGET vireo AND TARGET regtool AND TARGET regsvr32)
  norv_add_bench(capture SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/capture_bench.cpp SMOKE_ARGS 1)
  target_compile_definitions(bench_capture PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}"
                             NORV_BENCH_SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
  foreach(needed TellarionPlayer vireo pixvert2 zxr_mmx regtool regsvr32 content)
    if(TARGET ${needed})
      add_dependencies(bench_capture ${needed})
    endif()
  endforeach()
endif()
