norv_add_fuzz(panel_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_file_fuzz.cpp LIBS panelkit)
# Pictures in panel files are read by the picture library's server, registered from the program
# folder into a machine state of the target's own. The libFuzzer build makes no servers (their
# instrumentation needs the fuzzer's runtime): there the pictures are left out.
if(NOT NORV_LIBFUZZER)
  add_dependencies(fuzz_panel_file pixvert2)
endif()
target_compile_definitions(fuzz_panel_file PRIVATE NORV_BIN_DIR="${NORV_BIN_DIR}")
if(NORV_TESTS)
  set_tests_properties(fuzz_panel_file PROPERTIES
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_AUDIO=null;NORV_ROOT=${CMAKE_CURRENT_BINARY_DIR}/panel_file_root")
endif()
