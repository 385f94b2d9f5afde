norv_add_fuzz(picon_sources SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/picon_sources_fuzz.cpp LIBS binsrv_core)
target_include_directories(fuzz_picon_sources PRIVATE ${PROJECT_SOURCE_DIR}/binsrv)
