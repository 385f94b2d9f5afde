norv_add_fuzz(effect_image SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/effect_image_fuzz.cpp LIBS vireo_core)
target_include_directories(fuzz_effect_image PRIVATE ${PROJECT_SOURCE_DIR}/vireo)
