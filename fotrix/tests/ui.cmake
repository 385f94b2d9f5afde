# The capture UI's tests: the controls library and the picture library as servers, the build's
# panel file and resource library.
if(TARGET fotrix_ui_panel_window_test)
  add_dependencies(fotrix_ui_panel_window_test ctlkit2 pixvert2 regsvr32 fotrix_panels FotrixRC)
endif()
# The frame's picture viewer draws its caption buttons from the control's own pictures; the core
# library's dialogs come with the control framework.
if(TARGET fotrix_ui_frame_viewer_test)
  add_dependencies(fotrix_ui_frame_viewer_test ctlkit2 pixvert2 regsvr32 fotrix_panels FotrixRC)
  fotrix_add_own_resources(fotrix_ui_frame_viewer_test)
  target_link_libraries(fotrix_ui_frame_viewer_test PRIVATE norv_olecontrol)
endif()
if(TARGET fotrix_control_ui_test)
  add_dependencies(fotrix_control_ui_test ctlkit2 fotrix_panels FotrixRC)
endif()
# FotrixHost on a real X server (Xvfb) against the same steps on the headless desktop: the frame's
# pages, a snap of the simulated camera saved through Save As, Quit.
add_executable(fotrix_host_x_check ${CMAKE_CURRENT_LIST_DIR}/fotrix_host_x_check.cpp)
set_target_properties(fotrix_host_x_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(fotrix_host_x_check PRIVATE platform norv_test_tools norv_control_site)
target_include_directories(fotrix_host_x_check PRIVATE ${PROJECT_SOURCE_DIR}/fotrix/include)
add_dependencies(fotrix_host_x_check FotrixHost fotrix fotrixp ftxthp ctlkit2 pixvert2 FotrixRC fotrix_panels regsvr32
                 regtool)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(folder ${CMAKE_BINARY_DIR}/fotrix_host_x_check)
  add_test(NAME FotrixHostX.HeadlessPictures
           COMMAND fotrix_host_x_check ${folder}/headless ${NORV_BIN_DIR})
  set_tests_properties(FotrixHostX.HeadlessPictures PROPERTIES
    TIMEOUT 300 FIXTURES_SETUP FotrixHostXHeadless
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_AUDIO=null")
  norv_add_x_check(FotrixHostX.SnapsSavesAndShowsTheHeadlessPages TIMEOUT 300
    COMMAND $<TARGET_FILE:fotrix_host_x_check> ${folder}/x ${NORV_BIN_DIR} ${folder}/headless
    PROPERTIES FIXTURES_REQUIRED FotrixHostXHeadless)
endif()
