/*
 * Takes a path apart with the C runtime's _splitpath and rebuilds it with text added between name
 * and extension: "Beach.bmp" with "(0002)" gives "Beach(0002).bmp".
 */
#include "files/path_parts.h"

#include "win/crt.h"
#include "win/file.h"

namespace fotrix {

PathParts PathParts::Split(std::string_view path) {
  // _splitpath needs a closing zero, which a string_view may lack.
  const std::string text(path);
  char drive[_MAX_DRIVE] = {}, folder[_MAX_DIR] = {}, name[_MAX_FNAME] = {}, extension[_MAX_EXT] = {};
  _splitpath(text.c_str(), drive, folder, name, extension);
  return PathParts{drive, folder, name, extension};
}

std::string PathParts::WithSuffix(std::string_view suffix) const {
  std::string result = drive + folder + name;
  result += suffix;
  return result + extension;
}

bool PathExists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace fotrix
