# A help page in a host's window on a real X server (Xvfb): the screen must show the same pixels
# inside the window as the same run leaves on the headless desktop.
add_executable(help_x_check ${CMAKE_CURRENT_SOURCE_DIR}/help_x_check.cpp)
set_target_properties(help_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(help_x_check PRIVATE platform norv_test_tools)
target_include_directories(help_x_check PRIVATE ${PROJECT_SOURCE_DIR}/help/include)
add_dependencies(help_x_check help_library ctlkit2 pixvert2 help_pages)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  # A page of text and links, and a page of pictures, a picture link, a rule and picons.
  foreach(entry IN ITEMS "Text:tellar.htm" "Pictures:pictures.htm")
    string(REPLACE ":" ";" parts ${entry})
    list(GET parts 0 name)
    list(GET parts 1 page)
    set(folder ${CMAKE_BINARY_DIR}/help_x_check/${name})
    add_test(NAME HelpX.HeadlessPictureOfThe${name}Page
             COMMAND $<TARGET_FILE:help_x_check> ${NORV_BIN_DIR} ${NORV_HELP_DIR} ${page} ${folder}/headless)
    set_tests_properties(HelpX.HeadlessPictureOfThe${name}Page PROPERTIES
      TIMEOUT 60 FIXTURES_SETUP HelpXHeadless${name}
      ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless/root;NORV_AUDIO=null")
    norv_add_x_check(HelpX.The${name}PageOnTheScreenIsTheHeadlessPicture
      COMMAND $<TARGET_FILE:help_x_check> ${NORV_BIN_DIR} ${NORV_HELP_DIR} ${page} ${folder}
              ${folder}/headless/headless.png
      ENVIRONMENT "NORV_ROOT=${folder}/root"
      PROPERTIES FIXTURES_REQUIRED HelpXHeadless${name})
  endforeach()
endif()

# A walk through the pages with the panel's own controls: the home page, its first link, Back,
# the wheel, a larger window, Index and a page dragged in from another program (the layer's XDND
# drag source), each step's X screen equal to the same step on the headless desktop.
add_executable(help_x_walk ${CMAKE_CURRENT_SOURCE_DIR}/help_x_walk.cpp)
set_target_properties(help_x_walk PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(help_x_walk PRIVATE platform norv_test_tools)
target_include_directories(help_x_walk PRIVATE ${PROJECT_SOURCE_DIR}/help/include)
add_dependencies(help_x_walk help_library ctlkit2 pixvert2 cursorprovider help_pages xdnd_source)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  set(folder ${CMAKE_BINARY_DIR}/help_x_walk)
  add_test(NAME HelpX.HeadlessWalkThroughThePages
           COMMAND $<TARGET_FILE:help_x_walk> ${NORV_BIN_DIR} ${NORV_HELP_DIR} ${folder}/headless)
  set_tests_properties(HelpX.HeadlessWalkThroughThePages PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP HelpXHeadlessWalk
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${folder}/headless/root;NORV_AUDIO=null")
  norv_add_x_check(HelpX.TheWalkOnTheScreenIsTheHeadlessWalk TIMEOUT 180
    COMMAND $<TARGET_FILE:help_x_walk> ${NORV_BIN_DIR} ${NORV_HELP_DIR} ${folder} ${folder}/headless
            --drag-source=$<TARGET_FILE:xdnd_source>
    ENVIRONMENT "NORV_ROOT=${folder}/root"
    PROPERTIES FIXTURES_REQUIRED HelpXHeadlessWalk)
endif()
