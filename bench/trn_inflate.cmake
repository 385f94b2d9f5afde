if(TARGET setup_core AND TARGET trnread)
  norv_add_bench(trn_inflate SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trn_inflate_bench.cpp LIBS setup_core
                 SMOKE_ARGS --mib 4)
  target_compile_definitions(bench_trn_inflate PRIVATE NORV_BIN_DIR="${NORV_BIN_DIR}")
  add_dependencies(bench_trn_inflate trnread)
endif()
