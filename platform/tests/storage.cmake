# The compound file tests share helpers that write and read element trees.
foreach(test IN ITEMS storage_test storage_damage_test storage_interop_test)
  if(TARGET platform_${test})
    target_sources(platform_${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/storage_support.cpp)
  endif()
endforeach()
