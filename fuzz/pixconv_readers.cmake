norv_add_fuzz(pixconv_readers SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pixconv_readers_fuzz.cpp
              ${PROJECT_SOURCE_DIR}/tools/pixconv/pixconv_refusal.cpp
              ${PROJECT_SOURCE_DIR}/tools/pixconv/pixconv_orientation.cpp)
target_include_directories(fuzz_pixconv_readers PRIVATE ${PROJECT_SOURCE_DIR}/tools/pixconv
                           ${PROJECT_SOURCE_DIR}/tools/toolkit ${PROJECT_SOURCE_DIR}/pixvert/include)
