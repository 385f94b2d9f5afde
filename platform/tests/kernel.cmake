# A second process for the kernel tests (named objects across processes, spawned arguments).
add_executable(kernel_test_child ${CMAKE_CURRENT_SOURCE_DIR}/kernel_test_child.cpp)
target_link_libraries(kernel_test_child PRIVATE platform)
add_dependencies(platform_sync_test kernel_test_child)
add_dependencies(platform_file_test kernel_test_child)
