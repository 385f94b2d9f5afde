norv_add_fuzz(picon_cache_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_cache_stream_fuzz.cpp LIBS rvx_core)
target_link_libraries(fuzz_picon_cache_stream PRIVATE norv_test_rvx_internals)
# The cache file is locked and marked as the layer does across processes: in a root of its own.
if(NORV_TESTS)
  set_tests_properties(fuzz_picon_cache_stream PROPERTIES
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_AUDIO=null;NORV_ROOT=${CMAKE_CURRENT_BINARY_DIR}/picon_cache_stream_root")
endif()
