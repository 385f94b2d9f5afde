# USER: SDL2 for the real display, libpng for desktop pictures.
pkg_check_modules(NORV_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(NORV_LIBPNG REQUIRED IMPORTED_TARGET libpng)
target_link_libraries(platform PRIVATE PkgConfig::NORV_SDL2 PkgConfig::NORV_LIBPNG)
# The X display's raw drag events (XDND positions).
pkg_check_modules(NORV_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(platform PRIVATE PkgConfig::NORV_X11)
