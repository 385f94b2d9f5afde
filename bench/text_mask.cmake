# A caption's coverage mask against FreeType rendering the same text straight from the font file.
if(TARGET ctlkit_core)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NORV_BENCH_FREETYPE REQUIRED IMPORTED_TARGET freetype2)
  norv_add_bench(text_mask SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/text_mask_bench.cpp
                 LIBS ctlkit_core foundation_comutils PkgConfig::NORV_BENCH_FREETYPE SMOKE_ARGS 3)
endif()
