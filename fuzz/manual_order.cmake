norv_add_fuzz(manual_order SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/manual_order_fuzz.cpp LIBS binsrv_core)
target_include_directories(fuzz_manual_order PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
