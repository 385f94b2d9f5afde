# The registry tool, a program that ends as programs do.
add_dependencies(platform_registry_test regtool)
# A second connection to the database holds its write lock as another process's writing would.
target_link_libraries(platform_registry_test PRIVATE PkgConfig::SQLITE3)
