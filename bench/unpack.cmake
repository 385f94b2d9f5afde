# The opener's unpack of the demo package beside unzip of a zip of the same files (whole commands).
if(TARGET selfopener_core AND TARGET packshow)
  norv_add_bench(unpack SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/unpack_bench.cpp LIBS selfopener_core SMOKE_ARGS 1)
  target_link_libraries(bench_unpack PRIVATE norv_test_selfopener_internals)
  target_compile_definitions(bench_unpack PRIVATE NORV_BENCH_PROGRAM_FOLDER="${NORV_BIN_DIR}")
  add_dependencies(bench_unpack packshow selfopener pixvert2 regsvr32 content)
endif()
