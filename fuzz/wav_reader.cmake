norv_add_fuzz(wav_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wav_reader_fuzz.cpp LIBS norv_test_internals)
