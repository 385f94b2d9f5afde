norv_add_fuzz(menu_template SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/menu_template_fuzz.cpp LIBS norv_test_internals)
