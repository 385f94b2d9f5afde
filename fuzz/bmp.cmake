norv_add_fuzz(bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/bmp_fuzz.cpp
              LIBS pixvert_formats pixvert_core foundation_comutils)
