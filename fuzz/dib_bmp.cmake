norv_add_fuzz(dib_bmp SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dib_bmp_fuzz.cpp LIBS foundation_dib)
target_include_directories(fuzz_dib_bmp PRIVATE ${PROJECT_SOURCE_DIR}/foundation/dib)
