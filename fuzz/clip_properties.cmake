norv_add_fuzz(clip_properties SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/clip_properties_fuzz.cpp)
