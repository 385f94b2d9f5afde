norv_add_fuzz(binsrv_kernel_sizes SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/binsrv_kernel_sizes_fuzz.cpp LIBS binsrv_core)
target_include_directories(fuzz_binsrv_kernel_sizes PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
