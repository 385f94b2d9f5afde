# USER: libpng for reading desktop pictures and libdeflate for writing them, both loaded when
# first needed (user/png_library.h): their headers only, and the versioned names of the libraries.
pkg_check_modules(NORV_LIBPNG REQUIRED libpng)
pkg_check_modules(NORV_LIBDEFLATE REQUIRED libdeflate)
target_include_directories(platform SYSTEM PRIVATE ${NORV_LIBPNG_INCLUDE_DIRS} ${NORV_LIBDEFLATE_INCLUDE_DIRS})
norv_versioned_library_name(png_library_soname ${NORV_LIBPNG_LINK_LIBRARIES})
norv_versioned_library_name(deflate_library_soname ${NORV_LIBDEFLATE_LINK_LIBRARIES})
set_property(SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/user/png_library.cpp APPEND PROPERTY COMPILE_DEFINITIONS
             NORV_PNG_LIBRARY_NAME="${png_library_soname}" NORV_DEFLATE_LIBRARY_NAME="${deflate_library_soname}")
# The layer's own icons, drawn from text by tools/iconmake and linked in as the layer's resources.
set(NORV_BUILTIN_ICONS ${CMAKE_CURRENT_BINARY_DIR}/builtin_icons)
add_custom_command(OUTPUT ${NORV_BUILTIN_ICONS}/icons.rc
  COMMAND norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/user/images/builtin_icons.txt ${NORV_BUILTIN_ICONS}
  DEPENDS norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/user/images/builtin_icons.txt
  COMMENT "Drawing the layer's icons")
norv_add_resources(platform ${NORV_BUILTIN_ICONS}/icons.rc)
