# The options dialog and the picture view on a real X server (Xvfb): the screen must show the
# same pixels inside their windows as the same run leaves on the headless desktop, and the
# quality slider dragged with xdotool must change the stored size the dialog shows.
add_executable(options_x_check ${CMAKE_CURRENT_SOURCE_DIR}/options_x_check.cpp)
set_target_properties(options_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(options_x_check PRIVATE platform norv_test_tools pixvertoptionsui_core foundation_comutils)
target_include_directories(options_x_check PRIVATE ${PROJECT_SOURCE_DIR}/pixvertoptionsui ${CMAKE_CURRENT_SOURCE_DIR})
add_dependencies(options_x_check ctlkit2 pixvert2 zxr_mmx Pixvert2R pixvertoptionsui_panels)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(folder ${CMAKE_BINARY_DIR}/options_x_check)
  add_test(NAME OptionsX.Picture
           COMMAND sh -c "mkdir -p ${folder} && convert -size 320x240 plasma:fractal -seed 11 ${folder}/picture.jpg")
  set_tests_properties(OptionsX.Picture PROPERTIES FIXTURES_SETUP OptionsXPicture)
  add_test(NAME OptionsX.HeadlessPictures
           COMMAND $<TARGET_FILE:options_x_check> ${NORV_BIN_DIR} ${folder}/picture.jpg ${folder}/headless)
  set_tests_properties(OptionsX.HeadlessPictures PROPERTIES
    TIMEOUT 60 FIXTURES_REQUIRED OptionsXPicture FIXTURES_SETUP OptionsXHeadless
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless/root;NORV_AUDIO=null")
  norv_add_x_check(OptionsX.TheScreenShowsTheHeadlessPicturesAndTheSliderDrags TIMEOUT 180
    COMMAND $<TARGET_FILE:options_x_check> ${NORV_BIN_DIR} ${folder}/picture.jpg ${folder}/x ${folder}/headless
    ENVIRONMENT "NORV_ROOT=${folder}/x/root"
    PROPERTIES FIXTURES_REQUIRED "OptionsXPicture;OptionsXHeadless")
endif()
