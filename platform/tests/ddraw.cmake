# Exclusive full screen on the SDL2 display under Xvfb, checked with ImageMagick screenshots.
add_executable(ddraw_sdl_check ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_sdl_check.cpp)
target_link_libraries(ddraw_sdl_check PRIVATE platform norv_test_tools)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT)
  add_test(NAME DirectDrawSdl.FullScreenShowsThePatternAndLeaves
           COMMAND ${NORV_XVFB_RUN} -a -s "-screen 0 1024x768x24"
                   $<TARGET_FILE:ddraw_sdl_check> ${CMAKE_BINARY_DIR}/ddraw_sdl_check)
  set_tests_properties(DirectDrawSdl.FullScreenShowsThePatternAndLeaves PROPERTIES
    # X servers that xvfb-run -a starts side by side can take the same display number.
    RESOURCE_LOCK xvfb
    TIMEOUT 120
    # X and SDL keep their connection to the end of the process; that is not a leak of ours.
    ENVIRONMENT "NORV_DISPLAY=sdl;NORV_ROOT=${CMAKE_BINARY_DIR}/ddraw_sdl_check/root;NORV_AUDIO=null;ASAN_OPTIONS=detect_leaks=0")
endif()
