norv_add_fuzz(iff SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/iff_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_iff PRIVATE norv_test_pixvert_internals)
