/*
 * Works out where the Windows special folders live on the host, and hands path text back to
 * callers' buffers. Windows' own folders sit under the settings root, while desktop, documents,
 * programs and startup follow the XDG variables, then defaults under the home folder. Nothing is
 * cached, so a changed environment or user-dirs.dirs shows at the next call.
 */
#include "kernel/files/special_folders.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "norv/settings.h"

namespace norv::platform {
namespace {

std::filesystem::path home() {
  const char* value = std::getenv("HOME");
  return value && *value ? value : "/tmp";
}

std::filesystem::path xdg_base(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  // The base folders must be absolute; a relative value is ignored, as the desktop does.
  if (value && *value == '/') return value;
  return home() / fallback;
}

// $XDG_CONFIG_HOME/user-dirs.dirs holds lines like XDG_DESKTOP_DIR="$HOME/Desktop".
std::filesystem::path xdg_user_dir(const std::string& key, const std::string& fallback) {
  // The environment wins over the file, and its value is taken as it stands, without the absolute
  // path test of xdg_base.
  if (const char* direct = std::getenv(key.c_str()); direct && *direct) return direct;
  std::filesystem::path file = xdg_config_home() / "user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // The "=" is part of the match, so a longer key with the same start is passed over.
    if (line.compare(0, key.size() + 1, key + "=") != 0) continue;
    std::string value = line.substr(key.size() + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // With HOME=/home/user, "$HOME/Desktop" loses its first 5 characters and becomes
    // /home/user/Desktop.
    if (value.compare(0, 5, "$HOME") == 0) value = home().string() + value.substr(5);
    if (!value.empty()) return value;
  }
  return home() / fallback;
}

}  // namespace

std::filesystem::path xdg_data_home() { return xdg_base("XDG_DATA_HOME", ".local/share"); }
std::filesystem::path xdg_config_home() { return xdg_base("XDG_CONFIG_HOME", ".config"); }

std::filesystem::path special_folder_location(SpecialFolder which) {
  std::filesystem::path folder;
  switch (which) {
    case SpecialFolder::windows: folder = settings::root() / "Windows"; break;
    case SpecialFolder::system: folder = settings::root() / "Windows" / "System32"; break;
    case SpecialFolder::temp: folder = settings::root() / "Temp"; break;
    case SpecialFolder::program_files: folder = settings::root() / "Program Files"; break;
    case SpecialFolder::desktop: folder = xdg_user_dir("XDG_DESKTOP_DIR", "Desktop"); break;
    case SpecialFolder::documents: folder = xdg_user_dir("XDG_DOCUMENTS_DIR", "Documents"); break;
    case SpecialFolder::programs: folder = xdg_data_home() / "applications"; break;
    case SpecialFolder::startup: folder = xdg_config_home() / "autostart"; break;
  }
  return folder;
}

// A failed creation is not reported: the path comes back either way, so the caller's own use of it
// meets the error.
std::filesystem::path special_folder(SpecialFolder which) {
  std::filesystem::path folder = special_folder_location(which);
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  return folder;
}

// For 7 characters, a size of 8 copies them with the ending null and returns 7; a size of 7 leaves
// the buffer untouched and returns 8, the size needed.
unsigned copy_to_buffer(const std::string& text, char* buffer, unsigned size) {
  if (buffer == nullptr || size <= text.size()) return static_cast<unsigned>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<unsigned>(text.size());
}

}  // namespace norv::platform
