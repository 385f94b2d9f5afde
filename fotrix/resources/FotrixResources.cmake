# The control's resources, all made from text at build time.
#
# The resource library: Dll/FotrixRC.so in the program folder, loaded as a data file.
add_library(FotrixRC SHARED)
set_target_properties(FotrixRC PROPERTIES PREFIX "" SUFFIX ".so"
  LIBRARY_OUTPUT_DIRECTORY ${NORV_BIN_DIR}/Dll
  # The layer's library sits one folder up.
  BUILD_RPATH "$ORIGIN/..;$ORIGIN" INSTALL_RPATH "$ORIGIN/..;$ORIGIN")
target_link_libraries(FotrixRC PRIVATE platform)
norv_add_resources(FotrixRC ${CMAKE_CURRENT_SOURCE_DIR}/resources/fotrixrc.rc)

# The key file that tells the control where it is installed (the installer writes the same
# values on a real install): "Path" is the program folder as Windows text, and the device is the
# PAL build. Tests and tools/demo.sh load it with `regtool load`.
set(FOTRIX_PROGRAM_FOLDER "C:${NORV_BIN_DIR}/")
string(REPLACE "/" "\\\\" FOTRIX_PROGRAM_FOLDER "${FOTRIX_PROGRAM_FOLDER}")
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/fotrix-keys.txt.in ${NORV_BIN_DIR}/fotrix-keys.txt @ONLY)

# The control module's own bundle: a few texts, the dialogs, and the pictures, icon and cursor
# drawn here at build time. The control's server attaches it with fotrix_add_own_resources.
set(FOTRIX_PICTURES ${CMAKE_CURRENT_BINARY_DIR}/pictures)
set(FOTRIX_PICTURE_FILES ${FOTRIX_PICTURES}/crop.cur)
foreach(id IN ITEMS 135 136 137 261 262 263 264 265 266 267 268 280 283 284 285 1002)
  list(APPEND FOTRIX_PICTURE_FILES ${FOTRIX_PICTURES}/${id}.bmp)
endforeach()
add_custom_command(OUTPUT ${FOTRIX_PICTURE_FILES}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${FOTRIX_PICTURES}
  COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/resources/draw_pictures.sh ${FOTRIX_PICTURES}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/draw_pictures.sh
  COMMENT "Drawing the capture control's pictures")
add_custom_command(OUTPUT ${FOTRIX_PICTURES}/FotrixIcon.ico
  COMMAND norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/resources/fotrix_icon.txt ${FOTRIX_PICTURES}
  DEPENDS norv_iconmake ${CMAKE_CURRENT_SOURCE_DIR}/resources/fotrix_icon.txt)
list(APPEND FOTRIX_PICTURE_FILES ${FOTRIX_PICTURES}/FotrixIcon.ico)
add_custom_target(fotrix_pictures DEPENDS ${FOTRIX_PICTURE_FILES})
set(FOTRIX_OWN_RC ${CMAKE_CURRENT_BINARY_DIR}/fotrix.rc)
configure_file(${CMAKE_CURRENT_SOURCE_DIR}/resources/fotrix.rc ${FOTRIX_OWN_RC} @ONLY)

function(fotrix_add_own_resources target)
  norv_add_resources(${target} ${FOTRIX_OWN_RC} ${FOTRIX_PICTURE_FILES})
  add_dependencies(${target} fotrix_pictures)
endfunction()
