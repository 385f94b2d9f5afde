norv_add_fuzz(frame_decoder SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/frame_decoder_fuzz.cpp LIBS pixvert_core)
