if(TARGET setup_core)
  norv_add_fuzz(trn_container SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trn_container_fuzz.cpp LIBS setup_core)
endif()
