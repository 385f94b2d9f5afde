# The panel window's full repaint, hover repaint and resize step against pixman compositing the
# same rectangles.
if(TARGET ctlkit_core AND TARGET pixvert2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(NORV_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
  norv_add_bench(panel_paint
    SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/panel_paint_bench.cpp ${PROJECT_SOURCE_DIR}/ctlkit/tests/control_fixture.cpp
    LIBS ctlkit_core foundation_comutils foundation_dib PkgConfig::NORV_PIXMAN
    SMOKE_ARGS --rounds 2 --size 320x240 --children 8)
  # Its children are the control tests' disc control; the panel is reached from the library's folder.
  target_include_directories(bench_panel_paint PRIVATE ${PROJECT_SOURCE_DIR}/ctlkit ${PROJECT_SOURCE_DIR}/ctlkit/tests)
  target_compile_definitions(bench_panel_paint PRIVATE NORV_PICTURE_LIBRARY="$<TARGET_FILE:pixvert2>")
  add_dependencies(bench_panel_paint pixvert2)
endif()
