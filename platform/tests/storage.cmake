# The compound file tests share helpers that write and read element trees.
foreach(test IN ITEMS storage_test storage_damage_test storage_interop_test storage_persist_test storage_growth_test
                 storage_save_memory_test)
  if(TARGET platform_${test})
    target_sources(platform_${test} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/storage_support.cpp)
  endif()
endforeach()

# A server with one persistent class, for OleSaveToStream and OleLoadFromStream.
norv_add_server(persist_probe SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/persist_probe.cpp)
set_target_properties(persist_probe PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
if(TARGET platform_storage_persist_test)
  add_dependencies(platform_storage_persist_test persist_probe com_probe)
endif()
