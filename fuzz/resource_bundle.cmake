norv_add_fuzz(resource_bundle SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/resource_bundle_fuzz.cpp)
target_include_directories(fuzz_resource_bundle PRIVATE ${PROJECT_SOURCE_DIR}/platform)
