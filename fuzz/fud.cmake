norv_add_fuzz(fud SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fud_fuzz.cpp LIBS fotrixp_core)
target_link_libraries(fuzz_fud PRIVATE norv_test_fotrixp_internals)
