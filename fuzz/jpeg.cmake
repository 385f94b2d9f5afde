norv_add_fuzz(jpeg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/jpeg_fuzz.cpp LIBS pixvert_formats foundation_comutils)
