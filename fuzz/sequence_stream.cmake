norv_add_fuzz(sequence_stream SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sequence_stream_fuzz.cpp LIBS ctlkit_core)
