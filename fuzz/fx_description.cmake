norv_add_fuzz(fx_description SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/fx_description_fuzz.cpp
              ${PROJECT_SOURCE_DIR}/tools/fxmake/description.cpp)
target_include_directories(fuzz_fx_description PRIVATE ${PROJECT_SOURCE_DIR}/tools/fxmake)
