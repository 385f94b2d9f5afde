# Exclusive full screen on the SDL2 display under Xvfb, checked with ImageMagick screenshots.
add_executable(ddraw_sdl_check ${CMAKE_CURRENT_SOURCE_DIR}/ddraw_sdl_check.cpp)
target_link_libraries(ddraw_sdl_check PRIVATE platform norv_test_tools)
norv_find_test_program(NORV_XVFB_RUN xvfb-run xvfb)
norv_find_test_program(NORV_IMPORT import imagemagick)
if(NORV_TESTS AND NORV_XVFB_RUN AND NORV_IMPORT)
  norv_add_x_check(DirectDrawSdl.FullScreenShowsThePatternAndLeaves
    COMMAND $<TARGET_FILE:ddraw_sdl_check> ${CMAKE_BINARY_DIR}/ddraw_sdl_check
    ENVIRONMENT "NORV_ROOT=${CMAKE_BINARY_DIR}/ddraw_sdl_check/root")
endif()
