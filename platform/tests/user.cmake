# The SDL2 display on a real X server: Xvfb, a screenshot with ImageMagick, compared with the
# layer's own picture of the desktop.
add_executable(user_sdl_check ${CMAKE_CURRENT_SOURCE_DIR}/user_sdl_check.cpp)
target_link_libraries(user_sdl_check PRIVATE platform norv_test_tools PkgConfig::NORV_SDL2)
target_include_directories(user_sdl_check PRIVATE ${PROJECT_SOURCE_DIR}/platform)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
norv_find_test_program(NORV_XDOTOOL xdotool xdotool)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  # The same program on the headless display first: its picture is what the screen must show.
  add_test(NAME UserSdl.HeadlessPictureOfTheScene
           COMMAND $<TARGET_FILE:user_sdl_check> ${CMAKE_BINARY_DIR}/user_sdl_check/headless)
  set_tests_properties(UserSdl.HeadlessPictureOfTheScene PROPERTIES
    TIMEOUT 60 FIXTURES_SETUP UserSdlHeadlessPicture
    ENVIRONMENT "NORV_DISPLAY=headless;NORV_ROOT=${CMAKE_BINARY_DIR}/user_sdl_check/headless/root;NORV_AUDIO=null")
  # -br: a black root window, what a shaped window's gap shows.
  norv_add_x_check(UserSdl.ScreenshotMatchesTheLayersDesktop SCREEN "-br"
    COMMAND $<TARGET_FILE:user_sdl_check> ${CMAKE_BINARY_DIR}/user_sdl_check
            ${CMAKE_BINARY_DIR}/user_sdl_check/headless/headless.png
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/user_sdl_check/root"
    PROPERTIES FIXTURES_REQUIRED UserSdlHeadlessPicture)
  # An X server without the SHAPE extension: the shaped window falls back to a rectangle, and
  # the layer still hit tests by its region.
  norv_add_x_check(UserSdl.WithoutShapeExtensionWindowsStayRectangular SCREEN "-br -extension SHAPE"
    COMMAND $<TARGET_FILE:user_sdl_check> ${CMAKE_BINARY_DIR}/user_sdl_check/rectangular
            ${CMAKE_BINARY_DIR}/user_sdl_check/headless/headless.png rectangular
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/user_sdl_check/rectangular/root"
    PROPERTIES FIXTURES_REQUIRED UserSdlHeadlessPicture)
endif()

# Dialog templates for the dialog and control tests.
norv_add_resources(platform_user_dialog_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/dialogs.rc)
norv_add_resources(platform_user_message_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/accelerators.rc
                   ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/accelerators.bin)
norv_add_resources(platform_user_cursor_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/cursors.rc
                   ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/kernel/pointer.cur)
norv_add_resources(platform_user_menu_test ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/menus.rc)
target_link_libraries(platform_user_menu_test PRIVATE norv_test_internals)

# Files dragged from another X program (a small XDND source made for the test) onto a window with
# an OLE drop target on the SDL2 display.
add_executable(xdnd_source ${CMAKE_CURRENT_SOURCE_DIR}/xdnd_source.cpp)
set_target_properties(xdnd_source PROPERTIES NORV_TEST_DRIVER ON)
pkg_check_modules(NORV_TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(xdnd_source PRIVATE PkgConfig::NORV_TEST_X11)
add_executable(xdnd_x_check ${CMAKE_CURRENT_SOURCE_DIR}/xdnd_x_check.cpp)
set_target_properties(xdnd_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(xdnd_x_check PRIVATE platform norv_test_tools)
add_dependencies(xdnd_x_check xdnd_source)
if(NORV_TESTS AND NORV_XVFB_RUN)
  norv_add_x_check(XdndX.DragFromAnotherProgramReachesTheDropTarget
    COMMAND $<TARGET_FILE:xdnd_x_check> $<TARGET_FILE:xdnd_source> ${CMAKE_BINARY_DIR}/xdnd_x_check
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/xdnd_x_check/root")
  norv_add_x_check(XdndX.FilesASourceNamesLateStillReachTheDropTarget
    COMMAND $<TARGET_FILE:xdnd_x_check> $<TARGET_FILE:xdnd_source> ${CMAKE_BINARY_DIR}/xdnd_x_check_late --late-list
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/xdnd_x_check_late/root")
  norv_add_x_check(XdndX.AWindowThatTakesDroppedFilesGetsThemFromAnotherProgram
    COMMAND $<TARGET_FILE:xdnd_x_check> $<TARGET_FILE:xdnd_source> ${CMAKE_BINARY_DIR}/xdnd_x_check_files --drop-files
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/xdnd_x_check_files/root")
endif()

# Files dragged out of a layer window (DoDragDrop) onto another X program: a small XDND drop
# target made for the test takes them (or refuses them), and xdotool plays the user.
add_executable(xdnd_target ${CMAKE_CURRENT_SOURCE_DIR}/xdnd_target.cpp)
set_target_properties(xdnd_target PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(xdnd_target PRIVATE PkgConfig::NORV_TEST_X11)
target_include_directories(xdnd_target PRIVATE ${PROJECT_SOURCE_DIR}/platform/include)
add_executable(xdnd_out_x_check ${CMAKE_CURRENT_SOURCE_DIR}/xdnd_out_x_check.cpp)
set_target_properties(xdnd_out_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(xdnd_out_x_check PRIVATE platform norv_test_tools)
target_include_directories(xdnd_out_x_check PRIVATE ${PROJECT_SOURCE_DIR}/platform)
add_dependencies(xdnd_out_x_check xdnd_target)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_XDOTOOL)
  foreach(answer IN ITEMS take refuse)
    if(answer STREQUAL "take")
      set(name XdndOutX.FilesDraggedOutLandInAnotherProgram)
    else()
      set(name XdndOutX.AProgramThatRefusesGetsNothing)
    endif()
    norv_add_x_check(${name}
      COMMAND $<TARGET_FILE:xdnd_out_x_check> $<TARGET_FILE:xdnd_target> ${CMAKE_BINARY_DIR}/xdnd_out_x_check/${answer}
              ${answer}
      ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/xdnd_out_x_check/${answer}-root")
  endforeach()
endif()

# The caret and a cursor warp on the SDL2 display, seen in screenshots of the X screen.
add_executable(caret_warp_x_check ${CMAKE_CURRENT_SOURCE_DIR}/caret_warp_x_check.cpp)
set_target_properties(caret_warp_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(caret_warp_x_check PRIVATE platform norv_test_tools PkgConfig::NORV_TEST_X11)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT)
  norv_add_x_check(CaretWarpX.TheCaretAndACursorWarpShowOnTheXScreen
    COMMAND $<TARGET_FILE:caret_warp_x_check> ${CMAKE_BINARY_DIR}/caret_warp_x_check
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/caret_warp_x_check/root")
endif()

# SIGTERM and SIGINT end a program on the SDL2 display, its window up and its loop waiting.
add_executable(sdl_signal_x_check ${CMAKE_CURRENT_SOURCE_DIR}/sdl_signal_x_check.cpp)
set_target_properties(sdl_signal_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(sdl_signal_x_check PRIVATE platform norv_test_tools)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_XDOTOOL)
  norv_add_x_check(SdlSignalX.TermAndInterruptEndAProgramOnTheSdlDisplay TIMEOUT 240
    COMMAND $<TARGET_FILE:sdl_signal_x_check>
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/sdl_signal_x_check/root")
endif()

# A drag on the SDL2 display whose window shows a popup under the pointer: the capture keeps the
# moves coming (xdotool plays the hand).
add_executable(capture_x_check ${CMAKE_CURRENT_SOURCE_DIR}/capture_x_check.cpp)
set_target_properties(capture_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(capture_x_check PRIVATE platform norv_test_tools)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT AND NORV_XDOTOOL)
  norv_add_x_check(CaptureX.APopupShownUnderADraggingPointerKeepsTheMovesComing TIMEOUT 240
    COMMAND $<TARGET_FILE:capture_x_check>
            ${CMAKE_BINARY_DIR}/capture_x_check
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/capture_x_check/root")
endif()

# Icons, cursors and bitmaps: an icon drawn from text by the layer's generator, linked in as
# resources with the kernel's cursor and bitmap fixtures, and read as files.
set(NORV_TEST_ICONS ${CMAKE_CURRENT_BINARY_DIR}/test_icons)
set(NORV_KERNEL_FIXTURES ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/kernel)
add_custom_command(OUTPUT ${NORV_TEST_ICONS}/icons.rc
  COMMAND norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/test_icons.txt ${NORV_TEST_ICONS}
  DEPENDS norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/test_icons.txt)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/fixtures/user/images.rc.in ${CMAKE_CURRENT_BINARY_DIR}/images.rc @ONLY)
norv_add_resources(platform_user_image_test ${CMAKE_CURRENT_BINARY_DIR}/images.rc ${NORV_TEST_ICONS}/icons.rc
                   ${NORV_KERNEL_FIXTURES}/pointer.cur ${NORV_KERNEL_FIXTURES}/tiny.bmp)
target_compile_definitions(platform_user_image_test PRIVATE
  NORV_TEST_ICONS_DIR="${NORV_TEST_ICONS}" NORV_KERNEL_FIXTURES_DIR="${NORV_KERNEL_FIXTURES}")
# The namespace test registers a file type whose icon is the test icon in its own resources.
norv_add_resources(platform_shell_namespace_test ${NORV_TEST_ICONS}/icons.rc)
# The shell's folder values are written by every process that opens the registry: regtool shows it.
add_dependencies(platform_shell_browse_folder_test regtool)

# Text typed with the German and French layouts' own keys (direct keys, dead keys) reaches the
# layer's edit control on the SDL2 display whole, each character once. Dead keys compose in a
# UTF-8 locale only; the layout is set with setxkbmap.
add_executable(text_input_x_check ${CMAKE_CURRENT_SOURCE_DIR}/text_input_x_check.cpp)
set_target_properties(text_input_x_check PROPERTIES NORV_TEST_DRIVER ON)
target_link_libraries(text_input_x_check PRIVATE platform norv_test_tools)
norv_find_test_program(NORV_SETXKBMAP setxkbmap x11-xkb-utils)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_XDOTOOL AND NORV_SETXKBMAP)
  foreach(layout IN ITEMS de fr)
    norv_add_x_check(TextInputX.TheSentenceTypedOnLayout_${layout}
      COMMAND $<TARGET_FILE:text_input_x_check> ${layout}
      ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/text_input_x_check/${layout}-root;LC_ALL=C.UTF-8")
  endforeach()
endif()
