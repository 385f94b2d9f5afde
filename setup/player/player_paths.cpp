/*
 * Builds the player's file and folder paths and holds the steps that install and removal share.
 * PlayerFile turns a Windows name into the host's name before joining it to a folder, and the list
 * reader uses it to find the list. StartProgram applies the same name mapping before it launches a
 * program.
 */
#include "player/player_paths.h"

#include <vector>

#include "common/ascii.h"
#include "norv/whole_file.h"
#include "setup/install_paths.h"
#include "setup/player_list.h"
#include "setup/system_setup.h"
#include "win/file.h"
#include "win/process.h"
#include "win/shlobj.h"
#include "win/wait.h"

namespace setup {

// PlayerFile("C:\App", "vireo.dll") gives C:\App\vireo.so.
std::string PlayerFile(const std::string& folder, const char* windows_name) {
  return WithSlash(folder) + HostFileName(windows_name);
}

std::string PlayerHelpFolder(const std::string& folder) { return folder.substr(0, 2) + "\\Program Files\\Norv\\Wexlo\\Help"; }

std::string PlayerFolderOnDrive(const std::string& folder) {
  return folder.substr(0, 2) + "\\Program Files\\Norv\\Wexlo\\Tellarion";
}

std::vector<std::string> ListedPlayerFiles(const std::string& folder) {
  // The list is a few hundred bytes; anything far larger is no list.
  constexpr std::uint64_t kLargestList = 1u << 20;
  const auto text = norv::read_whole_text(PlayerFile(folder, kPlayerListName), kLargestList);
  return text ? PlayerListNames(*text) : std::vector<std::string>{};
}

// Listed names are tested in their host form, ignoring case: vsq.so is a server, libvsq.so is not.
bool IsPlayerServer(const std::string& name) { return EndsWithNoCase(name, ".so") && !StartsWithNoCase(name, "lib"); }

std::string StartMenuProgramsFolder() {
  char folder[MAX_PATH] = {};
  // Every Windows has it; a fresh emulated machine gets it on first use.
  if (!SHGetSpecialFolderPathA(nullptr, folder, IsWindowsNT() ? CSIDL_COMMON_PROGRAMS : CSIDL_PROGRAMS, TRUE))
    return {};
  return folder;
}

void DeleteKeyTree(HKEY root, const std::string& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  // The names are gathered before anything is deleted, since deleting during the enumeration would
  // shift the indexes and skip keys.
  std::vector<std::string> children;
  for (DWORD index = 0;; ++index) {
    char name[MAX_PATH] = {};
    if (RegEnumKeyA(key, index, name, sizeof name) != ERROR_SUCCESS) break;
    children.emplace_back(name);
  }
  RegCloseKey(key);
  // A key with subkeys cannot be deleted: the deepest go first.
  for (const std::string& child : children) DeleteKeyTree(root, path + "\\" + child);
  RegDeleteKeyA(root, path.c_str());
}

bool StartProgram(const std::string& program, const std::string& arguments, bool wait) {
  const std::string host = HostFileName(program);
  // The quotes keep a program path with spaces together as one argument.
  std::string line = "\"" + host + "\" " + arguments;
  // CreateProcessA takes a writable command line, so it gets a buffer of its own with a
  // terminator.
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back('\0');
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(host.c_str(), buffer.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  if (wait) WaitForSingleObject(process.hProcess, INFINITE);
  // Closing the handles does not end the program; without wait it runs on by itself.
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

}  // namespace setup
