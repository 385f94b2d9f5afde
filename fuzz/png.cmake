norv_add_fuzz(png SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/png_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_png PRIVATE norv_test_pixvert_internals)
