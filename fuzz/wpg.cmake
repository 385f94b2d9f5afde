norv_add_fuzz(wpg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wpg_fuzz.cpp LIBS pixvert_formats foundation_comutils)
target_link_libraries(fuzz_wpg PRIVATE norv_test_pixvert_internals)
