if(TARGET setup_core)
  norv_add_fuzz(player_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/player_list_fuzz.cpp LIBS setup_core)
endif()
