norv_add_fuzz(wav_reader SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wav_reader_fuzz.cpp)
target_include_directories(fuzz_wav_reader PRIVATE ${PROJECT_SOURCE_DIR}/platform)
