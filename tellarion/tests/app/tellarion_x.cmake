# The authoring program on a real X server (Xvfb): its main window's place and picture checked in
# ImageMagick screenshots, its keys pressed with xdotool.
add_executable(tellarion_x_check ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_check.cpp)
set_target_properties(tellarion_x_check PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_check PRIVATE platform norv_test_tools)
target_compile_definitions(tellarion_x_check PRIVATE NORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_dependencies(tellarion_x_check Tellarion TellarionPlayer selfopener xdnd_source tellarion_x_edit tellarion_x_picture
                 tellarion_x_replay
                 vireo zxr_mmx
                 ctlkit2 pixvert2 rvx binlook regsvr32
                 regtool tellarion_panels storyboard_cells content_icons content)
# The program with one change made to its loaded show, for the check of closing an edited show.
add_executable(tellarion_x_edit ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_edit.cpp)
set_target_properties(tellarion_x_edit PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_edit PRIVATE tellarion_app norv_test_tellarion_app_internals foundation_comutils)
tellarion_add_app_resources(tellarion_x_edit)
# The program that saves its main window's picture on the headless desktop, for the comparison.
add_executable(tellarion_x_picture ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_picture.cpp)
set_target_properties(tellarion_x_picture PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_picture PRIVATE tellarion_app norv_test_tellarion_app_internals foundation_comutils)
tellarion_add_app_resources(tellarion_x_picture)
# The program taking the main road's steps on the headless desktop, with a picture after each.
add_executable(tellarion_x_replay ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_replay.cpp)
set_target_properties(tellarion_x_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_replay PRIVATE tellarion_app norv_test_tellarion_app_internals foundation_comutils)
tellarion_add_app_resources(tellarion_x_replay)
# The second road by hand (second_road.h): its X check and its headless twin.
add_executable(tellarion_x_second_road ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_second_road.cpp)
set_target_properties(tellarion_x_second_road PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_second_road PRIVATE platform norv_test_tools)
target_compile_definitions(tellarion_x_second_road PRIVATE NORV_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
add_executable(tellarion_x_second_replay ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_second_replay.cpp)
set_target_properties(tellarion_x_second_replay PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin
                      NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_second_replay PRIVATE tellarion_app norv_test_tellarion_app_internals foundation_comutils)
tellarion_add_app_resources(tellarion_x_second_replay)
add_dependencies(tellarion_x_second_road Tellarion TellarionPlayer selfopener tellarion_x_second_replay vireo zxr_mmx
                 ctlkit2 pixvert2 rvx binlook regsvr32 regtool tellarion_panels storyboard_cells content_icons content)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  # The main window's picture on the headless desktop, which the X screen must show too.
  add_test(NAME TellarionX.HeadlessPictureOfTheMainWindow
           COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/work ${NORV_BIN_DIR}
                   --headless-picture ${CMAKE_BINARY_DIR}/tellarion_x_check/headless_main.png)
  set_tests_properties(TellarionX.HeadlessPictureOfTheMainWindow PROPERTIES
    TIMEOUT 300
    FIXTURES_SETUP TellarionXHeadlessMain
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/headless_root;NORV_AUDIO=null")
  norv_add_x_check(TellarionX.MainWindowComesCentredTakesItsKeysAndClosesOnAltF4 TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/work ${NORV_BIN_DIR}
            --centred ${CMAKE_BINARY_DIR}/tellarion_x_check/headless_main.png
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/root"
    PROPERTIES FIXTURES_REQUIRED TellarionXHeadlessMain)
  norv_add_x_check(TellarionX.ClosingAnEditedShowAsksSavesAndEnds TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/edited ${NORV_BIN_DIR} --edited
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/edited_root")
  norv_add_x_check(TellarionX.ADoubleClickedSlotOpensThePropertyWindowThatTabMovesOn TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/properties ${NORV_BIN_DIR}
            --properties
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/properties_root")
  norv_add_x_check(TellarionX.VideoModeSwitchesTheScreenTo640x480AndBack TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/video_mode ${NORV_BIN_DIR}
            --video-mode
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/video_mode_root")
  # The main road's steps on the headless desktop, in the same work folder (the panels show its
  # paths), with its pictures kept beside it.
  add_test(NAME TellarionX.TheMainRoadTakenHeadless
           COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/main_road ${NORV_BIN_DIR}
                   --main-road-headless ${CMAKE_BINARY_DIR}/tellarion_x_check/main_road_headless)
  set_tests_properties(TellarionX.TheMainRoadTakenHeadless PROPERTIES
    TIMEOUT 300
    FIXTURES_SETUP TellarionXHeadlessMainRoad
    # Shares the work folder with the X run.
    RESOURCE_LOCK tellarion_x_main_road
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_CLOCK=virtual;NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/main_road_headless_root;NORV_AUDIO=null")
  # Many steps each wait for the screen: nothing else loads the machine meanwhile.
  norv_add_x_check(TellarionX.AShowBuiltWithTheMouseIsSavedAsBuilt TIMEOUT 600
    COMMAND $<TARGET_FILE:tellarion_x_check> ${CMAKE_BINARY_DIR}/tellarion_x_check/main_road ${NORV_BIN_DIR}
            --main-road ${CMAKE_BINARY_DIR}/tellarion_x_check/main_road_headless
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/main_road_root"
    LOCKS tellarion_x_main_road
    PROPERTIES FIXTURES_REQUIRED TellarionXHeadlessMainRoad RUN_SERIAL TRUE)
  # The second road: its steps on the headless desktop first, in the same work folder.
  add_test(NAME TellarionX.TheSecondRoadTakenHeadless
           COMMAND $<TARGET_FILE:tellarion_x_second_road> ${CMAKE_BINARY_DIR}/tellarion_x_check/second_road
                   ${NORV_BIN_DIR} --headless ${CMAKE_BINARY_DIR}/tellarion_x_check/second_road_headless)
  set_tests_properties(TellarionX.TheSecondRoadTakenHeadless PROPERTIES
    TIMEOUT 300
    FIXTURES_SETUP TellarionXHeadlessSecondRoad
    RESOURCE_LOCK tellarion_x_second_road
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_CLOCK=virtual;NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/second_road_headless_root;NORV_AUDIO=null")
  # Many steps each wait for the screen: nothing else loads the machine meanwhile.
  norv_add_x_check(TellarionX.ShowsDroppedBetweenAndOntoItemsMovedSavedReopenedPackagedAndTrimmedByHand TIMEOUT 600
    COMMAND $<TARGET_FILE:tellarion_x_second_road> ${CMAKE_BINARY_DIR}/tellarion_x_check/second_road
            ${NORV_BIN_DIR} --x ${CMAKE_BINARY_DIR}/tellarion_x_check/second_road_headless
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_check/second_road_root"
    LOCKS tellarion_x_second_road
    PROPERTIES FIXTURES_REQUIRED TellarionXHeadlessSecondRoad RUN_SERIAL TRUE)
endif()

# The storyboard's golden pictures once more with the display on a real X server.
if(NORV_XVFB_RUN)
  norv_add_x_check(TellarionX.StoryboardPicturesMatchOnX TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_app_storyboard_picture_test>
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/storyboard_x/root")
endif()

# The panels' golden pictures once more with the display on a real X server.
if(NORV_XVFB_RUN)
  norv_add_x_check(TellarionX.PanelPicturesMatchOnX TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_app_panel_library_test>
            --gtest_filter=PanelLibraryTest.EachPanelLooksAsItsGoldenPicture
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/panels_x/root")
endif()

# Names typed into the save-as panel on the German and French layouts, names the panel refuses,
# and the property window at a narration's end.
add_executable(tellarion_x_names ${CMAKE_CURRENT_SOURCE_DIR}/tellarion_x_names.cpp)
set_target_properties(tellarion_x_names PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests
                      NORV_TEST_DRIVER ON)
target_link_libraries(tellarion_x_names PRIVATE platform norv_test_tools)
add_dependencies(tellarion_x_names Tellarion TellarionPlayer selfopener vireo zxr_mmx ctlkit2 pixvert2 rvx binlook
                 regsvr32 regtool tellarion_panels storyboard_cells content_icons content)
norv_find_test_program(NORV_SETXKBMAP setxkbmap x11-xkb-utils)
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL AND NORV_SETXKBMAP)
  foreach(layout IN ITEMS de fr)
    norv_add_x_check(TellarionX.ASaveAsNameTypedOnLayout_${layout}IsSavedWhole TIMEOUT 300
      COMMAND $<TARGET_FILE:tellarion_x_names> ${CMAKE_BINARY_DIR}/tellarion_x_names/typed_${layout} ${NORV_BIN_DIR}
              --typed ${layout}
      ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_names/typed_${layout}_root;LC_ALL=C.UTF-8")
  endforeach()
  # The keys alone: the box takes the typing as the panel opens, Return saves, Escape cancels.
  norv_add_x_check(TellarionX.ASaveAsNameTypedWithoutAClickOnLayout_deIsSavedByReturn TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_names> ${CMAKE_BINARY_DIR}/tellarion_x_names/typed_return_de ${NORV_BIN_DIR}
            --typed-return de
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_names/typed_return_de_root;LC_ALL=C.UTF-8")
  norv_add_x_check(TellarionX.EscapeInTheSaveAsPanelClosesItWritingNothing TIMEOUT 300
    COMMAND $<TARGET_FILE:tellarion_x_names> ${CMAKE_BINARY_DIR}/tellarion_x_names/escape ${NORV_BIN_DIR} --escape
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_names/escape_root;LC_ALL=C.UTF-8")
endif()
if(NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  foreach(mode IN ITEMS long-name bad-name sound-ends)
    string(REPLACE "-" "_" folder ${mode})
    if(mode STREQUAL "long-name")
      set(name ATooLongShowNameIsRefusedAndTheOpenShowKept)
    elseif(mode STREQUAL "bad-name")
      set(name ANameWithAColonIsRefusedNamingFileAndCause)
    else()
      set(name ThePropertyWindowStaysBesideTheBinWhenItsNarrationEnds)
    endif()
    norv_add_x_check(TellarionX.${name} TIMEOUT 300
      COMMAND $<TARGET_FILE:tellarion_x_names> ${CMAKE_BINARY_DIR}/tellarion_x_names/${folder} ${NORV_BIN_DIR} --${mode}
      ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/tellarion_x_names/${folder}_root;LC_ALL=C.UTF-8")
  endforeach()
endif()
