# The port tests hold a port from a second process.
add_dependencies(platform_parport_process_test kernel_test_child)
