# The control's dialogs: the framework they are built on, the control's own bundle (their
# templates) and the resource library (their texts); the version dialog reads the control's own
# library, and the Save As its types from the picture library.
foreach(test IN ITEMS dialogs dialogs_low_colour file_dialogs clip_window print power_preview power_preview_palette)
  set(target fotrix_${test}_test)
  if(TARGET ${target})
    target_link_libraries(${target} PRIVATE norv_olecontrol)
    fotrix_add_own_resources(${target})
    add_dependencies(${target} fotrix pixvert2 regsvr32)
  endif()
endforeach()

# The picture Save As on a real X server (Xvfb): its screenshot compared with the headless
# picture, and a name typed with xdotool.
add_executable(fotrix_save_as_x_check ${CMAKE_CURRENT_SOURCE_DIR}/save_as_x_check.cpp)
set_target_properties(fotrix_save_as_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(fotrix_save_as_x_check PRIVATE fotrix_core norv_olecontrol platform norv_test_tools)
target_include_directories(fotrix_save_as_x_check PRIVATE ${PROJECT_SOURCE_DIR}/fotrix)
target_compile_definitions(fotrix_save_as_x_check PRIVATE FOTRIX_PICTURE_LIBRARY="$<TARGET_FILE:pixvert2>")
fotrix_add_own_resources(fotrix_save_as_x_check)
add_dependencies(fotrix_save_as_x_check pixvert2)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(folder ${CMAKE_BINARY_DIR}/fotrix_save_as_x_check)
  add_test(NAME SaveAsX.HeadlessPictureOfTheDialog COMMAND $<TARGET_FILE:fotrix_save_as_x_check> ${folder}/headless)
  set_tests_properties(SaveAsX.HeadlessPictureOfTheDialog PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP SaveAsHeadlessPicture
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless/root;NORV_AUDIO=null")
  norv_add_x_check(SaveAsX.AdvancedBelowTheControlsAndANameTyped
    COMMAND $<TARGET_FILE:fotrix_save_as_x_check> ${folder}/x ${folder}/headless/headless.png
    ENVIRONMENT "NORV_ROOT=${folder}/x/root"
    PROPERTIES FIXTURES_REQUIRED SaveAsHeadlessPicture)
endif()

# The control's UI with its power preview: the controls library and the build's panel file.
if(TARGET fotrix_control_ui_dialogs_test)
  add_dependencies(fotrix_control_ui_dialogs_test ctlkit2 fotrix_panels FotrixRC)
endif()
