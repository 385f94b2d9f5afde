/*
 * Works out panel file names and what can be read from them, and maps bit depths to flags. The
 * default panel comes from the registry if a value is set there, otherwise from the program's
 * folder. Paths are handled purely as text, without checking that a file exists, and the file
 * names returned are cut to kPanelPathLength.
 */
#include "object/panel_choice.h"

#include <array>
#include <cstring>

#include "win/module.h"
#include "win/registry.h"

namespace pixoptions {
namespace {

struct NamedScreen {
  const char* name;
  PanelSize size;
};

constexpr std::array<NamedScreen, 6> kScreens = {{
    {"640x480", {640, 480}},
    {"800x600", {800, 600}},
    {"1024x768", {1024, 768}},
    {"1152x864", {1152, 864}},
    {"1280x1024", {1280, 1024}},
    {"1600x1200", {1600, 1200}},
}};

// Where the base name starts (after the last separator or drive colon) and where the extension
// starts (its dot, or the end).
struct PathParts {
  std::size_t name_start;
  std::size_t extension_start;
};

PathParts SplitPath(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/:");
  const std::size_t name_start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t dot = path.find_last_of('.');
  // A dot before the name belongs to a folder: "C:\a.b\main" has no extension, so its extension
  // starts at the end.
  const std::size_t extension_start = dot == std::string::npos || dot < name_start ? path.size() : dot;
  return {name_start, extension_start};
}

std::string Cut(std::string text) {
  if (text.size() > kPanelPathLength) text.resize(kPanelPathLength);
  return text;
}

}  // namespace

PanelSize PanelSizeFromPath(const std::string& path) {
  PanelSize size{640, 480};
  // The search does not stop at a match, so the last name in the table that fits wins; with none,
  // 640 by 480 stays.
  for (const NamedScreen& screen : kScreens)
    if (path.find(screen.name) != std::string::npos) size = screen.size;
  return size;
}

std::string PanelFileFor(const char* name) {
  const std::string path = name;
  // The folder is kept and the extension replaced: "main.dat" gives "main.pnl".
  return Cut(path.substr(0, SplitPath(path).extension_start) + ".pnl");
}

std::string DefaultPanelFile() {
  HKEY key = nullptr;
  // Read only: nothing here ever writes the value.
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Pixvert\\Panels", 0, KEY_QUERY_VALUE, &key) ==
      ERROR_SUCCESS) {
    std::array<char, 261> text{};
    LONG size = static_cast<LONG>(text.size());
    const LONG result = RegQueryValueA(key, "Default Panel", text.data(), &size);
    RegCloseKey(key);
    text.back() = '\0';
    // An empty value counts as unset and falls through to the program's folder.
    if (result == ERROR_SUCCESS && text[0] != '\0') return Cut(text.data());
  }
  std::array<char, MAX_PATH> program{};
  const DWORD length = GetModuleFileNameA(nullptr, program.data(), static_cast<DWORD>(program.size()));
  // A length equal to the buffer's size means the path was cut. It is then dropped, as on failure,
  // and the bare file name is returned.
  const std::string path(program.data(), length < program.size() ? length : 0);
  return Cut(path.substr(0, SplitPath(path).name_start) + "PixvertOpt.pnl");
}

std::string SiblingPanelPath(const std::string& path, int n) {
  const PathParts parts = SplitPath(path);
  // "main.pnl" with 2 gives "main_2.pnl", and "main" gives "main_2".
  return Cut(path.substr(0, parts.extension_start) + "_" + std::to_string(n) + path.substr(parts.extension_start));
}

LONG DepthFlagFromBits(int bits) {
  switch (bits) {
    case 1: return 1;
    case 2: return 2;
    case 4: return 4;
    case 7: return 0x80;
    case 8: return 8;
    case 15: return 0x100;
    case 16: return 0x10;
    case 32: return 0x40;
    // Depths not listed, 24 among them, share this flag.
    default: return 0x20;
  }
}

}  // namespace pixoptions
