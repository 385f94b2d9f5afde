if(TARGET selfopener_core)
  norv_add_fuzz(packed_sound SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/packed_sound_fuzz.cpp LIBS selfopener_core)
endif()
