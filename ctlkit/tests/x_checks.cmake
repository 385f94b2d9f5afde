# Controls on a real X server (Xvfb), driven with xdotool. Each step of a check runs its driver
# twice: once on the headless desktop, which leaves the pictures, and once under Xvfb, where the
# screen must match them.
#   norv_ctlkit_x_check(<name> <suite> "<TestName>:<step>" ...)
# builds ctlkit_<name>_x_check from <name>_x_check.cpp and adds <suite>.Headless<TestName> and
# <suite>.<TestName> for every step; the driver is called as `<step> FOLDER [HEADLESS_FOLDER]`.
function(norv_ctlkit_x_check name suite)
  set(driver ctlkit_${name}_x_check)
  add_executable(${driver} ${CMAKE_CURRENT_SOURCE_DIR}/${name}_x_check.cpp)
  set_target_properties(${driver} PROPERTIES NORV_TEST_DRIVER ON)
  target_link_libraries(${driver} PRIVATE ctlkit_core platform norv_test_tools foundation_comutils foundation_dib)
  target_include_directories(${driver} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/ctlkit)
  if(NOT (NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL))
    return()
  endif()
  set(folder ${CMAKE_BINARY_DIR}/${name}_x_check)
  foreach(entry IN LISTS ARGN)
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 test)
    list(GET parts 1 step)
    add_test(NAME ${suite}.Headless${test} COMMAND $<TARGET_FILE:${driver}> ${step} ${folder}/headless-${step})
    set_tests_properties(${suite}.Headless${test} PROPERTIES
      TIMEOUT 60 FIXTURES_SETUP ${suite}Headless${step}
      ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless-${step}/root;NORV_AUDIO=null")
    norv_add_x_check(${suite}.${test}
      COMMAND $<TARGET_FILE:${driver}> ${step} ${folder}/x-${step} ${folder}/headless-${step}
      ENVIRONMENT "NORV_ROOT=${folder}/x-${step}/root"
      PROPERTIES FIXTURES_REQUIRED ${suite}Headless${step})
  endforeach()
endfunction()

# Buttons, a label and the message box: after a click, while a press is dragged off a button, and
# with the message box open and answered by a key, or by letters beyond ASCII typed as text.
norv_ctlkit_x_check(buttons ButtonsX "ClickTurnsTheToggleOn:click" "DragOffShowsTheStateBeforeThePress:drag"
                    "KeyAnswersTheMessageBox:key" "LettersBeyondAsciiAnswerTheMessageBoxWhole:letters")
# A popup menu answered by click-move-click, by press-drag-release and by type-ahead with a letter
# beyond ASCII, pictured while it is open.
norv_ctlkit_x_check(popup PopupX "ClickMoveClick:click" "PressDragRelease:drag" "TypeAheadLetterBeyondAscii:type")
# A string box typed into, and a time-code box typed over with seconds past 59: Return ends the
# edit with one OnClick, the string box keeping the typed text, the time-code box normalising it.
norv_ctlkit_x_check(text_box TextBoxX "StringBoxTypedTextEndsWithOneClick:string"
                    "TimeCodeBoxTypedTimeIsNormalised:timecode")
# A scroom-bar thumb drag: the pointer warped to the screen pad, and back over the moved thumb.
norv_ctlkit_x_check(scroom ScroomX "DragEndsWithThePointerOverTheThumb:drag")
# A colour chooser's green slider dragged past its end: the colour and the swatch on the screen
# are green. Its swatch is a picture of the picture library, registered from the build's folder.
norv_ctlkit_x_check(colour ColourX "GreenSliderDragShowsAGreenSwatch:drag")
target_compile_definitions(ctlkit_colour_x_check PRIVATE NORV_BIN_DIR="${NORV_BIN_DIR}")
add_dependencies(ctlkit_colour_x_check pixvert2)
