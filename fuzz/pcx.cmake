norv_add_fuzz(pcx SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pcx_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_pcx PRIVATE norv_test_pixvert_internals)
