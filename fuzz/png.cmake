norv_add_fuzz(png SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/png_fuzz.cpp LIBS pixvert_formats foundation_comutils)
