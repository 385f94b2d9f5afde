norv_add_fuzz(engine_jpeg SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/engine_jpeg_fuzz.cpp LIBS vireo_core)
target_include_directories(fuzz_engine_jpeg PRIVATE ${PROJECT_SOURCE_DIR}/vireo)
