norv_add_fuzz(sgi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sgi_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_sgi PRIVATE norv_test_pixvert_internals)
