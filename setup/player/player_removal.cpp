/*
 * Parses the install program's command line, tells which suite is present, and removes an
 * installed player. RemovePlayer first clears the settings, file class, uninstall entry and
 * shortcut, then releases the system runtime and hands the folder to DeletePlayerFiles. The
 * suite's state decides which files are spared and which servers are unregistered. The install
 * program's own file is left for a later step, because it may be the one running.
 */
#include <cstdlib>

#include "common/ascii.h"
#include "components/registry_values.h"
#include "foundation/restart_schedule.h"
#include "player/player_paths.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/player_program.h"
#include "setup/show_content.h"
#include "setup/system_setup.h"
#include "setup/use_counts.h"
#include "win/file.h"
#include "win/registry.h"

namespace setup {
namespace {

constexpr const char* kFirstGroup[] = {"TellarionPlayer.exe", "vireoLog.txt",  "TellarionLog.txt",
                                       "vireo.vxd",           "Tellarion.ini", "Last_Show.tlv"};
constexpr const char* kSecondGroup[] = {"T98Unstager.ini", "vireo.dll", "vireoState.dat", "vireoErr.txt"};
constexpr const char* kHelpFiles[] = {"ContactNorv.exe",     "ContactNorv.dat",     "VisitNorv.html",
                                      "TellarionPlayer.hlp", "TellarionPlayer.cnt", "TellarionPlayer.GID"};
constexpr char kRuntime[] = "msvcrt.dll";
// The first suite release shares the player's data file; later ones leave it to the player.
constexpr int kFirstReleaseBuilds = 360;

bool IsDriveRoot(const std::string& folder) { return folder.size() <= 3 && folder.size() >= 2 && folder[1] == ':'; }

}  // namespace

// For example /m c:\games gives the letter M and the argument C:\games. A blank line gives a
// default command, while a line without a slash and letter gives nullopt.
std::optional<PlayerCommand> ParsePlayerCommand(std::string_view line) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (line.empty()) return PlayerCommand{};
  if (line.front() != '/' || line.size() < 2) return std::nullopt;
  PlayerCommand command{UpperAscii(line[1]), {}};
  std::string_view argument = line.substr(2);
  while (!argument.empty() && (argument.front() == ' ' || argument.front() == '\t')) argument.remove_prefix(1);
  command.argument = argument;
  if (!command.argument.empty()) command.argument[0] = UpperAscii(command.argument[0]);
  // These four act on a folder or path and are refused without one; other letters pass with an
  // empty argument.
  const bool needs_argument = command.letter == 'C' || command.letter == 'D' || command.letter == 'I' ||
                              command.letter == 'M';
  if (needs_argument && command.argument.empty()) return std::nullopt;
  return command;
}

// The drive is the first character of the suite's Uninstall value; a missing or empty value means
// that no suite is installed.
std::optional<char> SuiteDrive() {
  const auto root = MachineText(kSuiteKey, "Uninstall");
  if (!root || root->empty()) return std::nullopt;
  return UpperAscii((*root)[0]);
}

bool IsFirstSuiteRelease() {
  if (!SuiteDrive()) return false;
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kSuiteKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  char text[32] = {};
  // The byte held back keeps text without a stored terminator ended by the zeroed buffer.
  DWORD size = sizeof text - 1;
  DWORD type = 0;
  const bool found = RegQueryValueExA(key, "Build", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  if (!found) return false;
  // The value is text on every medium so far; a number is read as it is.
  const long build = type == REG_DWORD ? long(*reinterpret_cast<const DWORD*>(text)) : std::strtol(text, nullptr, 10);
  // A build of 359 is the first release and 360 is not. Text without leading digits reads as 0 and
  // so counts as the first release.
  return build < kFirstReleaseBuilds;
}

// The first group goes in either mode. The full mode adds the listed files, the second group, the
// runtime and the help files. Files that are missing are passed over, as the results of the
// deletions are not checked.
void DeletePlayerFiles(const std::string& folder, PlayerFiles which) {
  for (const char* name : kFirstGroup) DeleteFileA(PlayerFile(folder, name).c_str());
  // Player.dat is spared beside the first suite release, which shares it.
  if (!IsFirstSuiteRelease()) DeleteFileA(PlayerFile(folder, "Player.dat").c_str());
  if (which == PlayerFiles::first_group) return;
  // The rest of what the player's list brought, read before the list itself goes; the install
  // program stays for the self-deletion that follows /U. Without the suite the install
  // registered the servers among them, so their classes go too.
  const bool registered_here = !SuiteDrive();
  for (const std::string& name : ListedPlayerFiles(folder)) {
    // Listed names are in the host's form, so the install program's name is mapped before the
    // comparison.
    if (EqualsNoCase(name, HostFileName(kPlayerProgram))) continue;
    const std::string path = PlayerFile(folder, name.c_str());
    if (registered_here && IsPlayerServer(name) && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES)
      UnregisterServer(path);
    DeleteFileA(path.c_str());
  }
  for (const char* name : kSecondGroup) DeleteFileA(PlayerFile(folder, name).c_str());
  const std::string runtime = PlayerFile(folder, kRuntime);
  DeleteFileA(runtime.c_str());
  // The runtime may still be loaded by the running program, in which case the deletion above
  // fails; the restart then takes care of it.
  norv::foundation::ScheduleAtRestart(runtime, nullptr);
  const std::string help = PlayerHelpFolder(folder);
  for (const char* name : kHelpFiles) DeleteFileA(PlayerFile(help, name).c_str());
  RemoveDirectoryA(help.c_str());
}

// From C:\Program Files\Norv\Wexlo\Tellarion it goes up through Wexlo and Norv as long as each
// folder can be removed. The first one that is not empty ends the climb, so folders shared with
// other programs stay.
void RemoveFolderAndEmptyParents(const std::string& folder) {
  std::string at = StripTrailingSlash(folder);
  while (!at.empty() && !IsDriveRoot(at) && RemoveDirectoryA(at.c_str())) at = StripTrailingSlash(ParentWithSlash(at));
}

// Nothing here deletes the install program or own_folder itself. The caller does that:
// InstallPlayer and RemoveOlderPlayers after a /m or /r run, or the temp copy started by /U.
void RemovePlayer(const std::string& own_folder) {
  for (const char* value : {"Content", "Tellarion", "TellarionPlayer", "ContactNorv"}) DeleteMachineValue(kSuiteKey, value);
  DeleteKeyTree(HKEY_CLASSES_ROOT, ".tlv");
  DeleteKeyTree(HKEY_CLASSES_ROOT, "ShowFile");
  DeleteKeyTree(HKEY_LOCAL_MACHINE, kPlayerUninstallKey);
  if (const std::string programs = StartMenuProgramsFolder(); !programs.empty()) {
    DeleteFileA((programs + kPlayerShortcut).c_str());
    RemoveDirectoryA((programs + "\\Wexlo").c_str());
  }
  // Only the first runtime found is released, in the order ShareRuntime uses, so that one
  // install's count is given back once.
  for (const std::string& folder : {SystemFolder(), WindowsFolder()}) {
    if (folder.empty()) continue;
    const std::string runtime = PlayerFile(folder, kRuntime);
    if (GetFileAttributesA(runtime.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
    // The system count never falls below 1 here: the runtime belongs to Windows.
    ReleaseSystemCount(runtime);
    break;
  }
  DeletePlayerFiles(own_folder, PlayerFiles::all_with_help);
}

bool ShowsLeft() {
  bool found = false;
  // One show is enough for the answer, so the callback returns false at the first.
  FindShows([&] {
    found = true;
    return false;
  });
  return found;
}

}  // namespace setup
