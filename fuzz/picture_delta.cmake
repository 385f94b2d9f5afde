norv_add_fuzz(picture_delta SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picture_delta_fuzz.cpp LIBS ctlkit_core foundation_comutils)
