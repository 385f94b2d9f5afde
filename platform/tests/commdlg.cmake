# The child template of the hooked file dialog tests.
norv_add_resources(platform_user_file_dialog_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/file_dialogs.rc)

# The hooked, templated open dialog on a real X server (Xvfb): its screenshot compared with the
# headless picture, and a file chosen by clicks in the list with xdotool.
add_executable(file_dialog_x_check ${CMAKE_CURRENT_SOURCE_DIR}/file_dialog_x_check.cpp)
set_target_properties(file_dialog_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(file_dialog_x_check PRIVATE platform norv_test_tools)
norv_add_resources(file_dialog_x_check ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/file_dialogs.rc)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  add_test(NAME FileDialogX.HeadlessPictureOfTheDialog
           COMMAND $<TARGET_FILE:file_dialog_x_check> ${CMAKE_BINARY_DIR}/file_dialog_x_check/headless)
  set_tests_properties(FileDialogX.HeadlessPictureOfTheDialog PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP FileDialogHeadlessPicture
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${CMAKE_BINARY_DIR}/file_dialog_x_check/headless/root;NORV_AUDIO=null")
  norv_add_x_check(FileDialogX.TemplateShownAndFileChosenByClicks
    COMMAND $<TARGET_FILE:file_dialog_x_check> ${CMAKE_BINARY_DIR}/file_dialog_x_check
            ${CMAKE_BINARY_DIR}/file_dialog_x_check/headless/headless.png
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/file_dialog_x_check/root"
    PROPERTIES FIXTURES_REQUIRED FileDialogHeadlessPicture)
endif()
