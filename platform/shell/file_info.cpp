// SHGetFileInfoA: display names and type names of files.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "kernel/files/path_map.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/registry.h"
#include "win/shellapi.h"

namespace norv::platform {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The default value of a key under HKEY_CLASSES_ROOT, when it is set and not empty.
std::optional<std::string> class_text(const std::string& key) {
  char value[MAX_PATH] = {};
  LONG size = sizeof value;
  if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), value, &size) != ERROR_SUCCESS || value[0] == '\0')
    return std::nullopt;
  return std::string(value);
}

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

std::string type_name(std::string_view name, bool folder) {
  if (folder) return "File Folder";
  auto slash = name.find_last_of("\\/");
  std::string_view base = slash == std::string_view::npos ? name : name.substr(slash + 1);
  auto dot = base.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == base.size()) return "File";
  std::string extension = lower(base.substr(dot));
  if (auto registered = class_text(extension)) {
    if (auto text = class_text(*registered)) return *text;
  }
  if (auto known = system_type_name(extension)) return *known;
  std::string upper(base.substr(dot + 1));
  for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
  return upper + " File";
}

// Copies text into a fixed field, cut at the field's end.
template <std::size_t N>
void set_field(char (&field)[N], const std::string& text) {
  std::size_t length = std::min(text.size(), N - 1);
  std::memcpy(field, text.data(), length);
  field[length] = '\0';
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

DWORD_PTR SHGetFileInfoA(LPCSTR path, DWORD attributes, SHFILEINFOA* info, UINT info_size, UINT flags) {
  if (path == nullptr || (info != nullptr && info_size < sizeof(SHFILEINFOA))) return 0;
  bool folder = false;
  if (flags & SHGFI_USEFILEATTRIBUTES) {
    folder = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  } else {
    DWORD error = ERROR_SUCCESS;
    auto host = to_host_path(path, &error);
    struct stat status {};
    if (!host || stat(host->c_str(), &status) != 0) {
      SetLastError(host ? ERROR_FILE_NOT_FOUND : error);
      return 0;
    }
    folder = S_ISDIR(status.st_mode);
  }
  if (info == nullptr) return 1;
  std::string_view name = path;
  if (flags & SHGFI_DISPLAYNAME) {
    while (name.size() > 3 && (name.back() == '\\' || name.back() == '/')) name.remove_suffix(1);
    auto slash = name.find_last_of("\\/");
    set_field(info->szDisplayName, std::string(slash == std::string_view::npos ? name : name.substr(slash + 1)));
  }
  if (flags & SHGFI_TYPENAME) set_field(info->szTypeName, type_name(path, folder));
  if (flags & SHGFI_ATTRIBUTES) info->dwAttributes = 0;
  return 1;
}
