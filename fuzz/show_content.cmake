if(TARGET setup_core)
  norv_add_fuzz(show_content SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/show_content_fuzz.cpp LIBS setup_core)
endif()
