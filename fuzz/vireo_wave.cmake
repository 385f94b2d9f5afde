norv_add_fuzz(vireo_wave SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/vireo_wave_fuzz.cpp LIBS vireo_core)
target_include_directories(fuzz_vireo_wave PRIVATE ${PROJECT_SOURCE_DIR}/vireo)
