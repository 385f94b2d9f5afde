norv_add_fuzz(look_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/look_file_fuzz.cpp LIBS rvx_core)
target_link_libraries(fuzz_look_file PRIVATE norv_test_rvx_internals)
