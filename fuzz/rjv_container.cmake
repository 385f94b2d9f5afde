norv_add_fuzz(rjv_container SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rjv_container_fuzz.cpp LIBS vireo_core)
