norv_add_fuzz(avi_container SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/avi_container_fuzz.cpp LIBS norv_test_internals)
