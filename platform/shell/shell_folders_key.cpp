// HKEY_CURRENT_USER\Software\Microsoft\Windows\CurrentVersion\Explorer\Shell Folders: programs
// read the desktop, programs and documents folders there. The values follow the XDG folders
// the layer's special folders stand for; they are brought up to date whenever a process opens
// the registry, and written only when they changed, so that processes starting side by side do
// not take turns writing the same text, nor wait for another process's writing.
#include <string>

#include "kernel/files/path_map.h"
#include "kernel/files/special_folders.h"
#include "registry/registry_database.h"
#include "win/registry.h"

namespace norv::shell {
namespace {

using platform::SpecialFolder;

constexpr const char* kShellFolders = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

void write_shell_folders() {
  struct Value {
    const char* name;
    SpecialFolder folder;
  };
  static constexpr Value kValues[] = {
      {"Desktop", SpecialFolder::desktop},
      {"Programs", SpecialFolder::programs},
      {"Personal", SpecialFolder::documents},
  };
  // Opened before it is made: making a key is a write, which waits for whoever is writing the
  // registry (an installer registering its servers), and every start but the first finds it.
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key) != ERROR_SUCCESS &&
      RegCreateKeyExA(HKEY_CURRENT_USER, kShellFolders, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr) !=
          ERROR_SUCCESS)
    return;
  for (const Value& value : kValues) {
    std::string path = platform::to_windows_path(platform::special_folder_location(value.folder));
    char stored[MAX_PATH] = {};
    DWORD size = sizeof stored, type = 0;
    bool same = RegQueryValueExA(key, value.name, nullptr, &type, reinterpret_cast<BYTE*>(stored), &size) ==
                    ERROR_SUCCESS &&
                type == REG_SZ && path == stored;
    if (!same)
      RegSetValueExA(key, value.name, 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
  }
  RegCloseKey(key);
}

const platform::registry::OpenHook g_shell_folders(&write_shell_folders);

}  // namespace
}  // namespace norv::shell
