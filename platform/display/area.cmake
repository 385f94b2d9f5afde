# The desktop's display and sound through SDL2, with X11 for drags to and from other programs:
# the layer's "sdl" module.
pkg_check_modules(NORV_SDL2 REQUIRED IMPORTED_TARGET sdl2)
pkg_check_modules(NORV_X11 REQUIRED IMPORTED_TARGET x11)
file(GLOB NORV_SDL_MODULE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/sdl/*.cpp
     ${CMAKE_CURRENT_LIST_DIR}/../audio/sdl/*.cpp)
norv_add_layer_module(sdl SOURCES ${NORV_SDL_MODULE_SOURCES} LIBS PkgConfig::NORV_SDL2 PkgConfig::NORV_X11)
