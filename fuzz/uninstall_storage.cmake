if(TARGET setup_core)
  norv_add_fuzz(uninstall_storage SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/uninstall_storage_fuzz.cpp LIBS setup_core)
endif()
