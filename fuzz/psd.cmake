norv_add_fuzz(psd SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/psd_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_psd PRIVATE norv_test_pixvert_internals)
