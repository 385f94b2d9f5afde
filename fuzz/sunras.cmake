norv_add_fuzz(sunras SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/sunras_fuzz.cpp LIBS pixvert_formats foundation_comutils)
