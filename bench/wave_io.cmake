# The wave player and the recorder (in the program's narration formats) beside ffmpeg playing and
# copying the same sound at its own pace.
if(TARGET foundation_wave)
  norv_add_bench(wave_io SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wave_io_bench.cpp LIBS foundation_wave SMOKE_ARGS 2 1)
endif()
