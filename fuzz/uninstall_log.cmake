if(TARGET setup_core)
  norv_add_fuzz(uninstall_log SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/uninstall_log_fuzz.cpp LIBS setup_core)
endif()
