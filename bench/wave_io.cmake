# The wave player and recorder against aplay and arecord on ALSA's null device.
if(TARGET tellarion_wave)
  norv_add_bench(wave_io SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wave_io_bench.cpp LIBS tellarion_wave SMOKE_ARGS 1)
endif()
