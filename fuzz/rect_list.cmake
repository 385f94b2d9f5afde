norv_add_fuzz(rect_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/rect_list_fuzz.cpp LIBS ctlkit_core foundation_comutils)
