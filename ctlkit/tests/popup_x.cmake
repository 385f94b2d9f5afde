# A popup menu on a real X server (Xvfb), answered with xdotool by click-move-click and by
# press-drag-release; while it is open the screen must match the picture the same script leaves
# on the headless desktop.
add_executable(ctlkit_popup_x_check ${CMAKE_CURRENT_SOURCE_DIR}/popup_x_check.cpp)
set_target_properties(ctlkit_popup_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(ctlkit_popup_x_check PRIVATE ctlkit_core platform norv_test_tools foundation_comutils
                                                   foundation_dib)
target_include_directories(ctlkit_popup_x_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ctlkit)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(popup_x_folder ${CMAKE_BINARY_DIR}/popup_x_check)
  foreach(entry IN ITEMS "ClickMoveClick:click" "PressDragRelease:drag")
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 step)
    add_test(NAME PopupX.Headless${name}
             COMMAND $<TARGET_FILE:ctlkit_popup_x_check> ${step} ${popup_x_folder}/headless-${step})
    set_tests_properties(PopupX.Headless${name} PROPERTIES
      TIMEOUT 60 FIXTURES_SETUP PopupXHeadless${step}
      ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${popup_x_folder}/headless-${step}/root;NORV_AUDIO=null")
    add_test(NAME PopupX.${name}
             COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                     $<TARGET_FILE:ctlkit_popup_x_check> ${step} ${popup_x_folder}/x-${step}
                     ${popup_x_folder}/headless-${step})
    set_tests_properties(PopupX.${name} PROPERTIES
      RESOURCE_LOCK xvfb
      TIMEOUT 120 FIXTURES_REQUIRED PopupXHeadless${step}
      # X and SDL keep their connection to the end of the process; that is not a leak of ours.
      ENVIRONMENT "NORV_DISPLAY=sdl;NORV_ROOT=${popup_x_folder}/x-${step}/root;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
  endforeach()
endif()
