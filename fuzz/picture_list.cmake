norv_add_fuzz(picture_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_list_fuzz.cpp LIBS ctlkit_core foundation_comutils)
