# A skinned panel on a real X server (Xvfb), dragged and clicked with xdotool: the caption moves
# the window, an edge resizes it, the close area closes it; after each drag the screen must match
# the picture the same script leaves on the headless desktop.
add_executable(ctlkit_panel_x_check ${CMAKE_CURRENT_SOURCE_DIR}/panel_x_check.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/control_fixture.cpp)
set_target_properties(ctlkit_panel_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(ctlkit_panel_x_check PRIVATE ctlkit_core platform norv_test_tools foundation_comutils
                                                   foundation_dib)
target_include_directories(ctlkit_panel_x_check PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ctlkit)
add_dependencies(ctlkit_panel_x_check pixvert2)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(panel_x_folder ${CMAKE_BINARY_DIR}/panel_x_check)
  foreach(entry IN ITEMS "Move:move" "Resize:resize")
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 step)
    add_test(NAME PanelWindowX.HeadlessPictureOfThe${name}
             COMMAND $<TARGET_FILE:ctlkit_panel_x_check> $<TARGET_FILE:pixvert2> ${step} ${panel_x_folder}/headless)
    set_tests_properties(PanelWindowX.HeadlessPictureOfThe${name} PROPERTIES
      TIMEOUT 60 FIXTURES_SETUP PanelXHeadless${step}
      ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${panel_x_folder}/headless/root-${step};NORV_AUDIO=null")
  endforeach()
  set(panel_x_cases "CaptionDragMovesTheWindow:move" "EdgeDragResizesTheWindow:resize" "CloseAreaClosesTheWindow:close")
  foreach(entry IN LISTS panel_x_cases)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 step)
    norv_add_x_check(PanelWindowX.${name}
      COMMAND $<TARGET_FILE:ctlkit_panel_x_check> $<TARGET_FILE:pixvert2> ${step} ${panel_x_folder}
              ${panel_x_folder}/headless/headless-${step}.png
      ENVIRONMENT "NORV_ROOT=${panel_x_folder}/root-${step}")
    if(NOT step STREQUAL "close")
      set_tests_properties(PanelWindowX.${name} PROPERTIES FIXTURES_REQUIRED PanelXHeadless${step})
    endif()
  endforeach()
endif()
