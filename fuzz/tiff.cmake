norv_add_fuzz(tiff SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/tiff_fuzz.cpp
              LIBS pixvert_formats pixvert_core foundation_comutils)
target_link_libraries(fuzz_tiff PRIVATE norv_test_pixvert_internals)
