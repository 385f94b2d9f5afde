if(TARGET vireo_core)
  norv_add_fuzz(saved_analysis SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/saved_analysis_fuzz.cpp
                LIBS vireo_core foundation_comutils)
  target_include_directories(fuzz_saved_analysis PRIVATE ${PROJECT_SOURCE_DIR}/vireo)
endif()
