/*
 * Turns a file name into the text shown for its type. The extension is cut out and lowered first,
 * then looked up in the registry in two steps, then in a small fixed table, and at last made into
 * a name of its own. Nothing is cached, so each lookup reads the registry again.
 */
#include "shell/file_types.h"

#include <cctype>

#include "win/registry.h"

namespace norv::shell {
namespace {

// The names the system registers for the common kinds when nothing else registered them.
std::optional<std::string> system_type_name(const std::string& extension) {
  struct Kind {
    std::string_view extension;
    std::string_view name;
  };
  static constexpr Kind kKinds[] = {
      {".exe", "Application"},     {".com", "MS-DOS Application"}, {".bat", "MS-DOS Batch File"},
      {".dll", "Application Extension"}, {".htm", "HTML Document"}, {".html", "HTML Document"},
      {".txt", "Text Document"},   {".lnk", "Shortcut"},           {".bmp", "Bitmap Image"},
      {".hlp", "Help File"},       {".ini", "Configuration Settings"}, {".wav", "Wave Sound"},
      {".avi", "Video Clip"},      {".zip", "Compressed (zipped) Folder"},
  };
  for (const Kind& kind : kKinds)
    if (kind.extension == extension) return std::string(kind.name);
  return std::nullopt;
}

}  // namespace

std::string lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Looks only after the last slash, so a dot in a folder's name does not count: "a.b\c" gives
// nothing, "x.tar.GZ" gives ".gz", and "name." gives nothing because no text follows the dot.
std::string extension_of(std::string_view path) {
  auto slash = path.find_last_of("\\/");
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  auto dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return {};
  return lowercase(name.substr(dot));
}

std::optional<std::string> class_text(const std::string& key) {
  // A value too long for this buffer makes the query fail and so counts as not set.
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || value[0] == '\0')
    return std::nullopt;
  return std::string(value);
}

std::string type_name(std::string_view name, bool folder) {
  if (folder) return "File Folder";
  std::string extension = extension_of(name);
  if (extension.empty()) return "File";
  // The extension's value names a class and the class's value is the text; if either is missing,
  // the search goes on to the table.
  if (auto registered = class_text(extension)) {
    if (auto text = class_text(*registered)) return *text;
  }
  if (auto known = system_type_name(extension)) return *known;
  // Drops the dot, so ".xyz" ends as "XYZ File".
  std::string upper = extension.substr(1);
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper + " File";
}

}  // namespace norv::shell
