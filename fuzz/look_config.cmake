norv_add_fuzz(look_config SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/look_config_fuzz.cpp LIBS ctlkit_core foundation_comutils)
