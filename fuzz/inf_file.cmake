norv_add_fuzz(inf_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/inf_file_fuzz.cpp LIBS norv_test_internals)
