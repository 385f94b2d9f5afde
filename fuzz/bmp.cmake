norv_add_fuzz(bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bmp_fuzz.cpp
              LIBS pixvert_formats pixvert_core foundation_comutils)
target_link_libraries(fuzz_bmp PRIVATE norv_test_pixvert_internals)
