# The two framework test servers, built beside the test programs.
foreach(server IN ITEMS a b)
  norv_add_server(comutils_server_${server}
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/servers/server_${server}.cpp LIBS foundation_comutils)
  set_target_properties(comutils_server_${server} PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  if(TARGET foundation_comutils_server_test)
    add_dependencies(foundation_comutils_server_test comutils_server_${server})
  endif()
endforeach()
