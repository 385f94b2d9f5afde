norv_add_fuzz(trn_container_check SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/trn_container_check_fuzz.cpp
              ${PROJECT_SOURCE_DIR}/tools/trnread/container_check.cpp LIBS setup_core)
target_include_directories(fuzz_trn_container_check PRIVATE ${PROJECT_SOURCE_DIR}/tools/trnread)
