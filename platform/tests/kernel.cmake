# A second process for the kernel tests (named objects across processes, spawned arguments).
add_executable(kernel_test_child ${CMAKE_CURRENT_SOURCE_DIR}/kernel_test_child.cpp)
target_link_libraries(kernel_test_child PRIVATE platform)
add_dependencies(platform_sync_test kernel_test_child)
add_dependencies(platform_file_test kernel_test_child)

# A program with a resource bundle, and a resource-only library.
set(KERNEL_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/kernel)
norv_add_resources(platform_resource_test ${KERNEL_FIXTURES}/module.rc
                   ${KERNEL_FIXTURES}/pointer.cur ${KERNEL_FIXTURES}/tiny.bmp)
add_library(kernel_test_resources SHARED)
set_target_properties(kernel_test_resources PROPERTIES PREFIX "" SUFFIX ".so")
target_link_libraries(kernel_test_resources PRIVATE platform)
norv_add_resources(kernel_test_resources ${KERNEL_FIXTURES}/library.rc)
add_dependencies(platform_resource_test kernel_test_resources)
add_dependencies(platform_process_test kernel_test_child)
add_dependencies(platform_shell_test kernel_test_child)

# The message table FormatMessageA reads from the program.
norv_add_resources(platform_message_table_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/kernel/messages.rc
                   ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/kernel/messages.bin)
target_link_libraries(platform_message_table_test PRIVATE norv_test_internals)

# The same child without a library search path of its own, as a program copied away from the
# program folder is: it starts only when its starter puts the layer's folder on its library path.
add_executable(kernel_test_child_unpathed ${CMAKE_CURRENT_SOURCE_DIR}/kernel_test_child.cpp)
target_link_libraries(kernel_test_child_unpathed PRIVATE platform)
set_target_properties(kernel_test_child_unpathed PROPERTIES SKIP_BUILD_RPATH ON
                      RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
add_dependencies(platform_process_test kernel_test_child_unpathed)
