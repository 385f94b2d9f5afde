# The package sound reduction against sox doing the same conversions.
if(TARGET tellarion_core)
  norv_add_bench(package_sound SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/package_sound_bench.cpp LIBS tellarion_core
                 SMOKE_ARGS 1 1)
endif()
