norv_add_fuzz(regtext SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/regtext_fuzz.cpp LIBS norv_reg_text)
