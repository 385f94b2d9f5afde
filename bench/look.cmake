# The look engine's panel face and fractal texture against memcpy of the same bytes.
if(TARGET ctlkit_core)
  norv_add_bench(look SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/look_bench.cpp LIBS ctlkit_core foundation_comutils SMOKE_ARGS 64 48 32 2)
endif()
