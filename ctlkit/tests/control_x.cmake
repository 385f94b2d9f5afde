# A control on a real X server (Xvfb), clicked with xdotool; its screen must match the picture the
# same script leaves on the headless desktop.
add_executable(ctlkit_control_x_check ${CMAKE_CURRENT_SOURCE_DIR}/control_x_check.cpp
                                      ${CMAKE_CURRENT_SOURCE_DIR}/control_fixture.cpp)
set_target_properties(ctlkit_control_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(ctlkit_control_x_check PRIVATE ctlkit_core platform norv_test_tools foundation_comutils
                                                     foundation_dib)
target_include_directories(ctlkit_control_x_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  add_test(NAME ControlX.HeadlessPictureOfTheClickedControl
           COMMAND $<TARGET_FILE:ctlkit_control_x_check> ${CMAKE_BINARY_DIR}/control_x_check/headless)
  set_tests_properties(ControlX.HeadlessPictureOfTheClickedControl PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP ControlXHeadlessPicture
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${CMAKE_BINARY_DIR}/control_x_check/headless/root;NORV_AUDIO=null")
  add_test(NAME ControlX.ClickedWithXdotoolShowsTheHeadlessPicture
           COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   $<TARGET_FILE:ctlkit_control_x_check> ${CMAKE_BINARY_DIR}/control_x_check
                   ${CMAKE_BINARY_DIR}/control_x_check/headless/headless.png)
  set_tests_properties(ControlX.ClickedWithXdotoolShowsTheHeadlessPicture PROPERTIES
    # X servers that xvfb-run -a starts side by side can take the same display number.
    RESOURCE_LOCK xvfb
    TIMEOUT 120 FIXTURES_REQUIRED ControlXHeadlessPicture
    # X and SDL keep their connection to the end of the process; that is not a leak of ours.
    ENVIRONMENT "NORV_DISPLAY=sdl;NORV_ROOT=${CMAKE_BINARY_DIR}/control_x_check/root;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
endif()
