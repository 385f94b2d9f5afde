norv_add_fuzz(shell_link SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/shell_link_fuzz.cpp LIBS norv_test_internals)
