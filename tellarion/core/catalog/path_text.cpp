/*
 * Splits a path behind its last separator or, without one, behind the drive's colon, so that
 * FolderOf and FileNameOf together give back the whole path.
 */
#include "catalog/path_text.h"


namespace tellarion::catalog {

namespace {

bool has_drive(const std::string& path) { return path.size() >= 2 && path[1] == ':'; }

}  // namespace

std::string FolderOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  if (last != std::string::npos) return path.substr(0, last + 1);
  return has_drive(path) ? path.substr(0, 2) : std::string();
}

std::string FileNameOf(const std::string& path) {
  const std::size_t last = path.find_last_of("\\/");
  std::string name = last == std::string::npos ? path : path.substr(last + 1);
  // "C:a.txt" has the folder "C:" and the name "a.txt".
  if (last == std::string::npos && has_drive(name)) name.erase(0, 2);
  return name;
}

std::string ExtensionOf(const std::string& path) {
  // Searching the name alone keeps folder dots out: "C:\a.b\c" has no extension.
  const std::string name = FileNameOf(path);
  const std::size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

}  // namespace tellarion::catalog
