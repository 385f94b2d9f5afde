norv_add_fuzz(nzip_directory SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/nzip_directory_fuzz.cpp LIBS tellarion_core)
target_include_directories(fuzz_nzip_directory PRIVATE ${PROJECT_SOURCE_DIR}/tellarion/core)
