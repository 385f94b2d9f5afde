if(TARGET selfopener_core)
  norv_add_fuzz(selfopener_package SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/selfopener_package_fuzz.cpp LIBS selfopener_core)
  target_link_libraries(fuzz_selfopener_package PRIVATE norv_test_selfopener_internals)
endif()
