norv_add_fuzz(string_table SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/string_table_fuzz.cpp LIBS ctlkit_core foundation_comutils)
