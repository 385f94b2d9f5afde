# The bitmap tests read through the library's internal byte sources (memory spans).
foreach(test_name IN ITEMS foundation_dib_bmp_test foundation_dib_ilbm_test)
  if(TARGET ${test_name})
    target_include_directories(${test_name} PRIVATE ${PROJECT_SOURCE_DIR}/foundation/dib)
  endif()
endforeach()
