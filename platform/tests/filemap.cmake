# A second process for the file-mapping tests.
add_executable(filemap_child ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/filemap_child.cpp)
set_target_properties(filemap_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
target_link_libraries(filemap_child PRIVATE platform)
add_dependencies(platform_filemap_test filemap_child)
