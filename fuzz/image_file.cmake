norv_add_fuzz(image_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/image_file_fuzz.cpp LIBS norv_test_internals)
