norv_add_bench(gdi_blit SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/gdi_blit_bench.cpp SMOKE_ARGS --rounds 2)
