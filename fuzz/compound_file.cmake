norv_add_fuzz(compound_file SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/compound_file_fuzz.cpp)
