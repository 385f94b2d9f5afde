# The chooser answered with xdotool on a real X server (Xvfb) and the chosen show played with
# the engine, checked in ImageMagick screenshots.
add_executable(tellarionplayer_chooser_x_check ${CMAKE_CURRENT_SOURCE_DIR}/chooser_x_check.cpp)
set_target_properties(tellarionplayer_chooser_x_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(tellarionplayer_chooser_x_check PRIVATE platform norv_test_tools)
add_dependencies(tellarionplayer_chooser_x_check TellarionPlayer vireo)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  norv_add_x_check(TellarionPlayerX.ChooserAnsweredWithXdotoolPlaysTheChosenShow TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarionplayer_chooser_x_check> ${CMAKE_BINARY_DIR}/chooser_x_check/work ${NORV_BIN_DIR}
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/chooser_x_check/root")
endif()
