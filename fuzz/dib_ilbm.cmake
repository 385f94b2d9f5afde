norv_add_fuzz(dib_ilbm SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/dib_ilbm_fuzz.cpp LIBS foundation_dib)
target_include_directories(fuzz_dib_ilbm PRIVATE ${PROJECT_SOURCE_DIR}/foundation/dib)
