# The conversion driver against ImageMagick and libvips; only where the driver is built.
if(TARGET pixconv)
  norv_add_bench(pixconv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/pixconv_bench.cpp SMOKE_ARGS 64 48 1)
  target_compile_definitions(bench_pixconv PRIVATE PIXCONV_PATH="$<TARGET_FILE:pixconv>")
  add_dependencies(bench_pixconv pixconv pixvert2)
endif()
