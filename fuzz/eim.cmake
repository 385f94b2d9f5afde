norv_add_fuzz(eim SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/eim_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_eim PRIVATE norv_test_pixvert_internals)
