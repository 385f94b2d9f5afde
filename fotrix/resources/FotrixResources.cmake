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
