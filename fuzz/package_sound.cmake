norv_add_fuzz(package_sound SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_sound_fuzz.cpp LIBS tellarion_core)
