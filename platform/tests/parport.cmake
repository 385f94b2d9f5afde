# The port tests hold a port from a second process.
add_dependencies(platform_parport_process_test kernel_test_child)
# The ppdev back-end runs over the mock of the test internals.
target_link_libraries(platform_parport_ppdev_test PRIVATE norv_test_internals)
