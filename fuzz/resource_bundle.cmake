norv_add_fuzz(resource_bundle SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resource_bundle_fuzz.cpp LIBS norv_test_internals)
