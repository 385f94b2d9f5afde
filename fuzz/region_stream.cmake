norv_add_fuzz(region_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/region_stream_fuzz.cpp LIBS ctlkit_core foundation_comutils)
