if(TARGET setup_core)
  norv_add_fuzz(logfile_ini SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/logfile_ini_fuzz.cpp LIBS setup_core)
endif()
