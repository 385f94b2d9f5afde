# The capture UI's tests: the controls library and the picture library as servers, the build's
# panel file and resource library.
if(TARGET fotrix_ui_panel_window_test)
  add_dependencies(fotrix_ui_panel_window_test ctlkit2 pixvert2 regsvr32 fotrix_panels FotrixRC)
endif()
if(TARGET fotrix_control_ui_test)
  add_dependencies(fotrix_control_ui_test ctlkit2 fotrix_panels FotrixRC)
endif()
# FotrixHost on a real X server (Xvfb): the frame's main page in a screenshot, Quit with xdotool.
add_executable(fotrix_host_x_check ${CMAKE_CURRENT_LIST_DIR}/fotrix_host_x_check.cpp)
set_target_properties(fotrix_host_x_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(fotrix_host_x_check PRIVATE platform norv_test_tools)
add_dependencies(fotrix_host_x_check FotrixHost fotrix fotrixp ctlkit2 pixvert2 FotrixRC fotrix_panels regsvr32 regtool)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  add_test(NAME FotrixHostX.ShowsTheMainPageAndQuitEndsIt
           COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   $<TARGET_FILE:fotrix_host_x_check> ${CMAKE_BINARY_DIR}/fotrix_host_x_check/work ${NORV_BIN_DIR})
  set_tests_properties(FotrixHostX.ShowsTheMainPageAndQuitEndsIt PROPERTIES
    RESOURCE_LOCK xvfb
    TIMEOUT 300
    # X and SDL keep their connection to the end of the process; that is not a leak of ours.
    ENVIRONMENT "NORV_DISPLAY=sdl;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
endif()
