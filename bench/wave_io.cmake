# The wave player and recorder against aplay and arecord on ALSA's null device.
if(TARGET foundation_wave)
  norv_add_bench(wave_io SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wave_io_bench.cpp LIBS foundation_wave SMOKE_ARGS 1)
endif()
