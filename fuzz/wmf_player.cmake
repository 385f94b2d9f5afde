norv_add_fuzz(wmf_player SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/wmf_player_fuzz.cpp)
