// The content folders: beneath the folder the registry names, or the start-up folder.
#include <cctype>
#include <string>

#include "tellarion/program_base.h"
#include "win/file.h"
#include "win/registry.h"

namespace tellarion {
namespace {

std::string CurrentFolder() {
  char folder[MAX_PATH] = {};
  DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  return length > 0 && length < sizeof folder ? std::string(folder, length) : std::string();
}

// Whether the folder can be made current; the current folder is put back afterwards.
bool CanEnter(const std::string& folder, const std::string& back) {
  if (!SetCurrentDirectoryA(folder.c_str())) return false;
  SetCurrentDirectoryA(back.c_str());
  return true;
}

}  // namespace

std::string RegistryContentFolder() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char value[MAX_PATH] = {};
  DWORD size = sizeof value;
  DWORD type = 0;
  LSTATUS status = RegQueryValueExA(key, "Content", nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  value[sizeof value - 1] = '\0';
  return value;
}

bool ProgramBase::FindContentFolders() {
  const std::string here = CurrentFolder();
  std::string base = here;
  if (!base.empty() && base.back() == '\\') base.pop_back();
  const std::pair<const char*, std::string*> folders[] = {{"Effects", &effects_folder_},
                                                          {"Music", &music_folder_},
                                                          {"Pictures", &pictures_folder_},
                                                          {"Shows", &shows_folder_},
                                                          {"Sounds", &sounds_folder_}};
  for (auto [name, folder] : folders) {
    std::string candidate = base + "\\" + name;
    *folder = CanEnter(candidate, here) ? candidate : here;
  }
  content_root_ = base;
  std::string recorded = base + "\\Sounds\\Recorded";
  if (!CanEnter(recorded, here)) CreateDirectoryA(recorded.c_str(), nullptr);
  recorded_sounds_folder_ = CanEnter(recorded, here) && separate_recorded_sounds_ ? recorded : sounds_folder_;
  return true;
}

bool ProgramBase::LoadContentFolders() {
  const std::string remembered = CurrentFolder();
  FindContentFolders();
  std::string content = RegistryContentFolder();
  bool result = false;
  if (!content.empty()) {
    // Entering a folder on another drive makes that drive current; the remembered folder (with
    // its drive) is restored below in every case.
    if (SetCurrentDirectoryA(content.c_str())) result = FindContentFolders();
  }
  SetCurrentDirectoryA(remembered.c_str());
  return result;
}

}  // namespace tellarion
