norv_add_fuzz(picon_record SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_record_fuzz.cpp LIBS binsrv_core)
target_include_directories(fuzz_picon_record PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
