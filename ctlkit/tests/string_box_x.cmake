# A string box on a real X server (Xvfb), typed into with xdotool: Enter ends the edit with one
# OnClick, and the screen must match the picture the same script leaves on the headless desktop.
add_executable(ctlkit_string_box_x_check ${CMAKE_CURRENT_SOURCE_DIR}/string_box_x_check.cpp)
set_target_properties(ctlkit_string_box_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(ctlkit_string_box_x_check PRIVATE ctlkit_core platform norv_test_tools foundation_comutils
                                                         foundation_dib)
target_include_directories(ctlkit_string_box_x_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ctlkit)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(string_box_x_folder ${CMAKE_BINARY_DIR}/string_box_x_check)
  add_test(NAME StringBoxX.Headless COMMAND $<TARGET_FILE:ctlkit_string_box_x_check> ${string_box_x_folder}/headless)
  set_tests_properties(StringBoxX.Headless PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP StringBoxXHeadless
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${string_box_x_folder}/headless/root;NORV_AUDIO=null")
  add_test(NAME StringBoxX.TypedTextEndsWithOneClick
           COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   $<TARGET_FILE:ctlkit_string_box_x_check> ${string_box_x_folder}/x ${string_box_x_folder}/headless)
  set_tests_properties(StringBoxX.TypedTextEndsWithOneClick PROPERTIES
    # X servers that xvfb-run -a starts side by side can take the same display number.
    RESOURCE_LOCK xvfb
    TIMEOUT 120 FIXTURES_REQUIRED StringBoxXHeadless
    # X and SDL keep their connection to the end of the process; that is not a leak of ours.
    ENVIRONMENT "NORV_DISPLAY=sdl;NORV_ROOT=${string_box_x_folder}/x/root;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
endif()
