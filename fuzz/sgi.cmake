norv_add_fuzz(sgi SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sgi_fuzz.cpp LIBS pixvert_formats foundation_comutils)
