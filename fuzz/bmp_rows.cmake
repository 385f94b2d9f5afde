norv_add_fuzz(bmp_rows SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bmp_rows_fuzz.cpp LIBS pixvert_core foundation_comutils)
