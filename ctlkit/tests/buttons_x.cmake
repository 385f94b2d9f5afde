# Buttons, a label and the message box on a real X server (Xvfb), driven with xdotool: after a
# click, while a press is dragged off a button, and with the message box open and answered by a
# key, the screen must match the pictures the same script leaves on the headless desktop.
add_executable(ctlkit_buttons_x_check ${CMAKE_CURRENT_SOURCE_DIR}/buttons_x_check.cpp)
set_target_properties(ctlkit_buttons_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(ctlkit_buttons_x_check PRIVATE ctlkit_core platform norv_test_tools foundation_comutils
                                                     foundation_dib)
target_include_directories(ctlkit_buttons_x_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ctlkit)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(buttons_x_folder ${CMAKE_BINARY_DIR}/buttons_x_check)
  foreach(entry IN ITEMS "ClickTurnsTheToggleOn:click" "DragOffShowsTheStateBeforeThePress:drag"
                         "KeyAnswersTheMessageBox:key")
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 step)
    add_test(NAME ButtonsX.Headless${name}
             COMMAND $<TARGET_FILE:ctlkit_buttons_x_check> ${step} ${buttons_x_folder}/headless-${step})
    set_tests_properties(ButtonsX.Headless${name} PROPERTIES
      TIMEOUT 60 FIXTURES_SETUP ButtonsXHeadless${step}
      ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${buttons_x_folder}/headless-${step}/root;NORV_AUDIO=null")
    add_test(NAME ButtonsX.${name}
             COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                     $<TARGET_FILE:ctlkit_buttons_x_check> ${step} ${buttons_x_folder}/x-${step}
                     ${buttons_x_folder}/headless-${step})
    set_tests_properties(ButtonsX.${name} PROPERTIES
      # X servers that xvfb-run -a starts side by side can take the same display number.
      RESOURCE_LOCK xvfb
      TIMEOUT 120 FIXTURES_REQUIRED ButtonsXHeadless${step}
      # X and SDL keep their connection to the end of the process; that is not a leak of ours.
      ENVIRONMENT "NORV_DISPLAY=sdl;NORV_ROOT=${buttons_x_folder}/x-${step}/root;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()
