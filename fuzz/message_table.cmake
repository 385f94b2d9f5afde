norv_add_fuzz(message_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/message_table_fuzz.cpp LIBS norv_test_internals)
