# The help server's layout and band paint of the long help page beside w3m and lynx.
if(TARGET help_core)
  norv_add_bench(help_layout SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/help_layout_bench.cpp
                 LIBS help_core norv_test_help_internals ctlkit_core foundation_comutils SMOKE_ARGS ${NORV_HELP_DIR}/Content/Fxd/longpage.htm 5 1)
  target_compile_definitions(bench_help_layout PRIVATE NORV_HELP_DIR="${NORV_HELP_DIR}")
  add_dependencies(bench_help_layout help_pages)
endif()
