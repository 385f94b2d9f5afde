norv_add_fuzz(emf_player SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/emf_player_fuzz.cpp)
