norv_add_fuzz(wave_header SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wave_header_fuzz.cpp LIBS foundation_wave)
