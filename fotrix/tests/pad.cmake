# The pad's tests load the browser server, its look, the panel library and the pad's panel file.
if(TARGET fotrix_snap_pad_test)
  add_dependencies(fotrix_snap_pad_test binsrv2 rvx_test_look ctlkit2 pixvert2 regsvr32 panel_panels_other_SPFotrix_pnl)
  fotrix_add_own_resources(fotrix_snap_pad_test)
  target_link_libraries(fotrix_snap_pad_test PRIVATE norv_olecontrol)
endif()

# The pad and the viewer on a real X server (Xvfb): the screen must show what the same steps
# leave on the headless desktop.
add_executable(fotrix_pad_viewer_x_check ${CMAKE_CURRENT_SOURCE_DIR}/pad_viewer_x_check.cpp)
set_target_properties(fotrix_pad_viewer_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(fotrix_pad_viewer_x_check PRIVATE fotrix_core norv_olecontrol platform norv_test_tools)
target_include_directories(fotrix_pad_viewer_x_check PRIVATE ${PROJECT_SOURCE_DIR}/fotrix ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(fotrix_pad_viewer_x_check PRIVATE NORV_BIN_DIR="${NORV_BIN_DIR}")
fotrix_add_own_resources(fotrix_pad_viewer_x_check)
add_dependencies(fotrix_pad_viewer_x_check binsrv2 rvx_test_look ctlkit2 pixvert2 regsvr32 panel_panels_other_SPFotrix_pnl)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(folder ${CMAKE_BINARY_DIR}/fotrix_pad_viewer_x_check)
  add_test(NAME PadViewerX.HeadlessPictures COMMAND fotrix_pad_viewer_x_check ${folder}/headless)
  set_tests_properties(PadViewerX.HeadlessPictures PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP PadViewerXHeadless
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless/root;NORV_AUDIO=null")
  norv_add_x_check(PadViewerX.TheScreenShowsTheHeadlessPictures
    COMMAND $<TARGET_FILE:fotrix_pad_viewer_x_check> ${folder}/x ${folder}/headless
    ENVIRONMENT "NORV_ROOT=${folder}/x/root"
    PROPERTIES FIXTURES_REQUIRED PadViewerXHeadless)
endif()
