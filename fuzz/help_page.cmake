norv_add_fuzz(help_page SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/help_page_fuzz.cpp LIBS help_core norv_test_help_internals)
