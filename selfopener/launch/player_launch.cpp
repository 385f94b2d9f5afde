#include "launch/player_launch.h"

#include <cctype>
#include <cstring>

#include "package/entry_name.h"
#include "package/package_directory.h"
#include "norv/file_access.h"
#include "win/file.h"
#include "win/process.h"
#include "win/registry.h"

namespace selfopener {

namespace {

constexpr char kSuiteKey[] = "SOFTWARE\\Norv\\Wexlo";
constexpr char kDefaultPlayerFolder[] = "C:\\Program Files\\Norv\\Wexlo\\Tellarion";

std::string read_text(HKEY root, const char* key_name, const char* value_name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(root, key_name, 0, KEY_READ, &key) != ERROR_SUCCESS) return {};
  char text[MAX_PATH] = {};
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const LSTATUS status = RegQueryValueExA(key, value_name, nullptr, &type, reinterpret_cast<LPBYTE>(text), &size);
  RegCloseKey(key);
  if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return {};
  return std::string(text, ::strnlen(text, sizeof text));
}

// The drive and folder of a program path, which a command may quote and follow by arguments.
std::string folder_of_program(std::string path) {
  if (!path.empty() && path.front() == '"') {
    const auto close = path.find('"', 1);
    path = path.substr(1, close == std::string::npos ? std::string::npos : close - 1);
  }
  const auto separator = path.find_last_of("\\/");
  if (separator == std::string::npos || separator == 0) return {};
  std::string folder = path.substr(0, separator);
  if (folder.size() >= 2 && folder[1] == ':') folder[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(folder[0])));
  return folder;
}

bool exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

}  // namespace

std::string ReadContentFolder() { return read_text(HKEY_LOCAL_MACHINE, kSuiteKey, "Content"); }

PlayerFolder FindPlayerFolder() {
  PlayerFolder result;
  std::string folder = folder_of_program(read_text(HKEY_LOCAL_MACHINE, kSuiteKey, "TellarionPlayer"));
  if (folder.empty()) folder = folder_of_program(read_text(HKEY_CLASSES_ROOT, "ShowFile\\shell\\open\\command", ""));
  if (folder.empty()) {
    const std::string content = ReadContentFolder();
    if (!content.empty() && std::isalpha(static_cast<unsigned char>(content[0]))) {
      folder = kDefaultPlayerFolder;
      folder[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(content[0])));
    }
  }
  result.found = !folder.empty();
  result.folder = result.found ? folder : kDefaultPlayerFolder;
  return result;
}

bool RunPlayerInstaller(const std::vector<std::string>& installer_files, const std::string& player_folder) {
  for (const auto& file : installer_files) {
    const auto separator = file.find_last_of('\\');
    const std::string name = separator == std::string::npos ? file : file.substr(separator + 1);
    // The packager names the installer by its file on the packing system: with ".exe" or without.
    if (!SameNameIgnoringCase(name, "T98Unstager.exe") && !SameNameIgnoringCase(name, "T98Unstager")) continue;
    // Only the file this unpack made runs; its arguments go as a list, never through a shell.
    // Unpacked as data, it becomes startable here, for its owner alone, and for no other file.
    norv::allow_owner_to_run(file);
    const char* arguments[] = {"T98Unstager.exe", "/I", player_folder.c_str(), nullptr};
    _spawnv(_P_WAIT, file.c_str(), arguments);
    // The installer has done its work: it and the runtime it brought go from the folder.
    DeleteFileA(file.c_str());
    if (separator != std::string::npos) DeleteFileA((file.substr(0, separator + 1) + "msvcrt.dll").c_str());
    return true;
  }
  return false;
}

int StartPlayer(const std::string& player_folder, const std::string& show_path) {
  const std::string program = player_folder + "\\TellarionPlayer.exe";
  if (!exists(program) && !exists(player_folder + "\\TellarionPlayer")) return kMessageNoPlayer;
  const char* arguments[] = {"TellarionPlayer.exe", show_path.c_str(), nullptr};
  const std::intptr_t process = _spawnv(_P_NOWAIT, program.c_str(), arguments);
  if (process == -1) return kMessagePlayerStart;
  CloseHandle(reinterpret_cast<HANDLE>(process));
  return kMessageNone;
}

}  // namespace selfopener
