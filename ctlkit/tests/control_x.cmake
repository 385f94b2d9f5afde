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
  norv_add_x_check(ControlX.ClickedWithXdotoolShowsTheHeadlessPicture
    COMMAND $<TARGET_FILE:ctlkit_control_x_check> ${CMAKE_BINARY_DIR}/control_x_check
            ${CMAKE_BINARY_DIR}/control_x_check/headless/headless.png
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/control_x_check/root"
    PROPERTIES FIXTURES_REQUIRED ControlXHeadlessPicture)
endif()
