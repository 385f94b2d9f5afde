norv_add_fuzz(picture_files SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_files_fuzz.cpp LIBS norv_test_tools)
