# USER: libpng for reading desktop pictures and libdeflate for writing them.
pkg_check_modules(NORV_LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(NORV_LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
target_link_libraries(platform PRIVATE PkgConfig::NORV_LIBPNG PkgConfig::NORV_LIBDEFLATE)
# The layer's own icons, drawn from text by tools/iconmake and linked in as the layer's resources.
set(NORV_BUILTIN_ICONS ${CMAKE_CURRENT_BINARY_DIR}/builtin_icons)
add_custom_command(OUTPUT ${NORV_BUILTIN_ICONS}/icons.rc
  COMMAND norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/user/images/builtin_icons.txt ${NORV_BUILTIN_ICONS}
  DEPENDS norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/user/images/builtin_icons.txt
  COMMENT "Drawing the layer's icons")
norv_add_resources(platform ${NORV_BUILTIN_ICONS}/icons.rc)
