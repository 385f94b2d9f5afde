if(TARGET vireo_core)
  norv_add_fuzz(saved_analysis SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/saved_analysis_fuzz.cpp
                LIBS vireo_core foundation_comutils)
  target_link_libraries(fuzz_saved_analysis PRIVATE norv_test_vireo_internals)
endif()
