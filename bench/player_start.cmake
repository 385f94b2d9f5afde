# The player's start on the real clock: its answer to a missing show beside convert -version, and
# a show of one picture started to its first frame (whole commands).
if(TARGET TellarionPlayer AND TARGET vireo AND TARGET regtool AND TARGET regsvr32)
  norv_add_bench(player_start SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player_start_bench.cpp SMOKE_ARGS 1)
  target_compile_definitions(bench_player_start PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}"
                             NORV_BENCH_SOURCE_FOLDER="${PROJECT_SOURCE_DIR}")
  foreach(needed TellarionPlayer vireo pixvert2 zxr_mmx regtool regsvr32)
    if(TARGET ${needed})
      add_dependencies(bench_player_start ${needed})
    endif()
  endforeach()
endif()
