# The registry tool, a program that ends as programs do.
add_dependencies(platform_registry_test regtool)
