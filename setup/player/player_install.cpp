/*
 * Installs the player from an unpacked folder, or moves an installed one to another place.
 * InstallPlayer compares the carried version with the one already present and either keeps the
 * newer one or goes through InstallFrom, which MovePlayer uses too. InstallFrom settles the shared
 * engine files, clears older players, copies the files, and then writes the settings, file class
 * and shortcut. The order matters, because clearing an older player also deletes registry values
 * and a shortcut that the later steps write. The sources are deleted last.
 */
#include <cstdint>
#include <optional>
#include <vector>

#include "common/ascii.h"
#include "components/registry_values.h"
#include "foundation/file_version.h"
#include "norv/file_access.h"
#include "player/player_paths.h"
#include "setup/folders.h"
#include "setup/install_components.h"
#include "setup/install_paths.h"
#include "setup/player_program.h"
#include "setup/system_setup.h"
#include "setup/use_counts.h"
#include "win/file.h"
#include "win/registry.h"

namespace setup {
namespace {

constexpr const char* kHelpSources[] = {"ContactNorv.exe", "ContactNorv.dat", "VisitNorv.html", "TellarionPlayer.hlp",
                                        "TellarionPlayer.cnt"};
// What the own folder carries besides the help files, deleted once installed (or not needed).
constexpr const char* kCarriedFiles[] = {"TellarionPlayer.exe", "T98Unstager.exe", "msvcrt.dll",    "vireo.dll",
                                         "vireo.vxd",           "T98Unstager.ini", "Tellarion.ini"};
constexpr const char* kEngineFiles[] = {"vireo.dll", "vsq.dll", "rjv.dll"};
constexpr char kPlayerProgramName[] = "TellarionPlayer.exe";

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool Copy(const std::string& from_folder, const std::string& to_folder, const char* name) {
  return CopyFileA(PlayerFile(from_folder, name).c_str(), PlayerFile(to_folder, name).c_str(), FALSE);
}

// The full path is the value's name under the key. The count replaces whatever was there; nothing
// is added to it.
void SetCount(const char* key, const std::string& path, DWORD count) {
  HKEY open = nullptr;
  if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(open, path.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&count), sizeof count);
  RegCloseKey(open);
}

// Only the value's presence is asked for, so a stored count of 0 is still counted.
bool IsMakerCounted(const std::string& path) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kMakerCountsKey, 0, KEY_READ, &open) != ERROR_SUCCESS) return false;
  const bool counted = RegQueryValueExA(open, path.c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  RegCloseKey(open);
  return counted;
}

// The server is unregistered while its file still exists; a missing file needs neither step.
void UnregisterAndDelete(const std::string& path) {
  if (!Exists(path)) return;
  UnregisterServer(path);
  DeleteFileA(path.c_str());
}

void SetClassText(const char* key, const std::string& text) {
  HKEY open = nullptr;
  if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &open, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExA(open, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()), DWORD(text.size() + 1));
  RegCloseKey(open);
}

std::optional<std::string> ClassText(const char* key) {
  HKEY open = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &open) != ERROR_SUCCESS) return std::nullopt;
  char text[MAX_PATH * 2] = {};
  // One byte is held back so that the zeroed buffer always ends the text, even when the stored
  // value has no terminator. A value too long for the buffer counts as not found.
  DWORD size = sizeof text - 1;
  const bool found = RegQueryValueExA(open, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS;
  RegCloseKey(open);
  return found ? std::optional<std::string>(text) : std::nullopt;
}

// The folder of the program a command line starts ("" when it names none).
std::string ProgramFolderOf(std::string_view command) {
  // A quoted program ends at its closing quote. Without quotes the cut comes after the first .exe,
  // so a folder with spaces survives: C:\Program Files\Norv\Wexlo\Tellarion\TellarionPlayer.exe %1
  // loses only the %1.
  std::string_view program = command;
  if (program.starts_with('"')) {
    program.remove_prefix(1);
    program = program.substr(0, program.find('"'));
  } else if (const std::size_t end = FindNoCase(program, ".exe"); end != std::string_view::npos) {
    program = program.substr(0, end + 4);
  }
  return StripTrailingSlash(ParentWithSlash(program));
}

// Where a player is installed already, by its settings, the show files' command, or the content
// folder's drive.
std::optional<std::string> ExistingPlayerFolder() {
  // The sources are tried from the most exact to the least. The last knows only a drive:
  // D:\Norv\Content leads to D:\Program Files\Norv\Wexlo\Tellarion, with no check here that the
  // folder exists.
  if (const auto player = MachineText(kSuiteKey, "TellarionPlayer"); player && !player->empty())
    return StripTrailingSlash(ParentWithSlash(*player));
  if (const auto command = ClassText("ShowFile\\shell\\open\\command"); command && !command->empty()) {
    const std::string folder = ProgramFolderOf(*command);
    if (!folder.empty()) return folder;
  }
  if (const auto content = MachineText(kSuiteKey, "Content"); content && content->size() >= 2)
    return PlayerFolderOnDrive(*content);
  return std::nullopt;
}

// Only the first two characters are used, so the folder must start with a drive: D:\Games gives
// D:\Norv\Content.
std::string ContentFolder(const std::string& folder) { return folder.substr(0, 2) + "\\Norv\\Content"; }

// The carried files of the own folder, with the help folder when the help came from there.
void DeleteSources(const std::string& own_folder, const std::string& help_source, bool help_folder_too) {
  // The list goes with the rest, so its names are read first.
  for (const std::string& name : ListedPlayerFiles(own_folder)) DeleteFileA(PlayerFile(own_folder, name.c_str()).c_str());
  // A carried file may already have gone with the list above; deleting it again merely fails, and
  // the result is ignored.
  for (const char* name : kCarriedFiles) DeleteFileA(PlayerFile(own_folder, name).c_str());
  for (const char* name : kHelpSources) DeleteFileA(PlayerFile(help_source, name).c_str());
  // RemoveDirectoryA takes only an empty folder, so a help folder that holds other files stays.
  if (help_folder_too) RemoveDirectoryA(help_source.c_str());
}

// With the first suite release, the three engine files in the shared folder each get a count of 1
// and stay. Otherwise vireo.dll and vsq.dll are unregistered and deleted with their counts, and
// the fate of rjv.dll depends on whether a suite is installed.
void SetUpEngineFiles(bool first_release, std::optional<char> suite_drive) {
  const std::string shared = WithSlash(SystemFolder()) + "Norv";
  if (first_release) {
    for (const char* name : kEngineFiles) SetCount(kMakerCountsKey, PlayerFile(shared, name), 1);
    return;
  }
  for (const char* name : {"vireo.dll", "vsq.dll"}) {
    UnregisterAndDelete(PlayerFile(shared, name));
    DeleteMachineValue(kMakerCountsKey, PlayerFile(shared, name).c_str());
  }
  const std::string rjv = PlayerFile(shared, "rjv.dll");
  // An installed suite keeps rjv.dll, with its count set back to 1, and so the shared folder stays
  // too.
  if (suite_drive) {
    SetCount(kMakerCountsKey, rjv, 1);
    return;
  }
  UnregisterAndDelete(rjv);
  DeleteMachineValue(kMakerCountsKey, rjv.c_str());
  RemoveDirectoryA(shared.c_str());
}

}  // namespace

// Gives up one count for each engine file and removes the file when ReleaseMakerCount reports
// true. The count is looked up first, so the release is never tried on an uncounted file.
void ReleaseSharedEngineFiles() {
  const std::string shared = WithSlash(SystemFolder()) + "Norv";
  for (const char* name : kEngineFiles) {
    const std::string path = PlayerFile(shared, name);
    // A file there that nothing counts is no share of the suite's: it stays.
    if (IsMakerCounted(path) && ReleaseMakerCount(path)) UnregisterAndDelete(path);
  }
  RemoveDirectoryA(shared.c_str());
}

namespace {

// Looks for a player in the standard folder of each fixed drive from C to Z. The folder being
// installed from is skipped, since its files are still to be copied; the target is not, so an
// earlier install there is cleared as well.
void RemoveOlderPlayers(const std::string& own_folder, bool first_release, std::optional<char> suite_drive) {
  for (char drive = 'C'; drive <= 'Z'; ++drive) {
    const std::string root = std::string(1, drive) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_FIXED) continue;
    const std::string folder = PlayerFolderOnDrive(root);
    if (EqualsNoCase(folder, StripTrailingSlash(own_folder)) || !Exists(folder)) continue;
    const std::string uninstaller = PlayerFile(folder, kPlayerProgram);
    if (Exists(uninstaller)) {
      // With /r the older program removes its own player but leaves its program file, which cannot
      // go while it runs. Waiting for its end lets the next line delete that file, and keeps its
      // registry removal ahead of the new entries.
      StartProgram(uninstaller, "/r", true);
      DeleteFileA(uninstaller.c_str());
    } else {
      // With no uninstaller to run, only the first group of files is deleted; help files and
      // listed files are left alone.
      DeletePlayerFiles(folder, PlayerFiles::first_group);
    }
    RemoveFolderAndEmptyParents(folder);
    // The drive's Norv folder is spared in one case: the first suite release is installed on this
    // very drive. With that release on D, C:\Norv is cleaned and D:\Norv is not.
    if (!first_release || suite_drive != drive) {
      RemoveEmptyTree(root + "Norv\\*");
      RemoveDirectoryA((root + "Norv").c_str());
    }
  }
  // The shortcut is not tied to a drive, so it is removed once after the loop; InstallFrom creates
  // it again at the end.
  if (const std::string programs = StartMenuProgramsFolder(); !programs.empty()) {
    DeleteFileA((programs + kPlayerShortcut).c_str());
    RemoveDirectoryA((programs + "\\Wexlo").c_str());
  }
}

// The .tlv extension points to the ShowFile class, and that class carries the icon and open
// command. ExistingPlayerFolder later reads the same command to find the player, so a change of
// its form must suit ProgramFolderOf too.
void RegisterShowFiles(const std::string& target) {
  const std::string player = WithSlash(target) + kPlayerProgramName;
  SetClassText(".tlv", "ShowFile");
  SetClassText("ShowFile", "Tellarion Show File");
  SetClassText("ShowFile\\DefaultIcon", player + ",0");
  SetClassText("ShowFile\\shell\\open\\command", player + " %1");
  SetMachineText(kPlayerUninstallKey, "DisplayName", "Tellarion Player");
  SetMachineText(kPlayerUninstallKey, "UninstallString", WithSlash(target) + kPlayerProgram);
}

// The first runtime found, system folder before Windows folder, gets its count raised.
// RemovePlayer searches in the same order, so that it releases the count on the same file.
void ShareRuntime(const std::string& own_folder) {
  for (const std::string& folder : {SystemFolder(), WindowsFolder()}) {
    const std::string runtime = PlayerFile(folder, "msvcrt.dll");
    if (!folder.empty() && Exists(runtime)) {
      RaiseSystemCount(runtime);
      return;
    }
  }
  // Reached only when neither folder has the runtime. The TRUE in the copy makes it fail rather
  // than overwrite a file that is there after all, and then no count is set.
  const std::string runtime = PlayerFile(SystemFolder(), "msvcrt.dll");
  // The player's own copy becomes the system's, counted for the system and for the player.
  if (CopyFileA(PlayerFile(own_folder, "msvcrt.dll").c_str(), runtime.c_str(), TRUE)) SetCount(kSystemCountsKey, runtime, 2);
}

// The install steps from the own folder into `target`, the help files from `help_source`.
void InstallFrom(const std::string& own_folder, const std::string& target, const std::string& help_source) {
  // Both answers are taken once, before anything changes, so the steps below act on the same view
  // of the suite.
  const bool first_release = IsFirstSuiteRelease();
  const std::optional<char> suite_drive = SuiteDrive();
  SetUpEngineFiles(first_release, suite_drive);
  // This must come before the registry writes below: an older player started with /r deletes the
  // Content, Tellarion, TellarionPlayer and ContactNorv values and the ShowFile class.
  RemoveOlderPlayers(own_folder, first_release, suite_drive);

  const std::string help = PlayerHelpFolder(target);
  CreatePath(help);
  // The setting is written only when the copy succeeded, so it does not come to name a file that
  // failed to arrive.
  if (Copy(help_source, help, "ContactNorv.exe")) SetMachineText(kSuiteKey, "ContactNorv", WithSlash(help) + "ContactNorv.exe");
  for (const char* name : {"ContactNorv.dat", "VisitNorv.html", "TellarionPlayer.hlp", "TellarionPlayer.cnt"})
    Copy(help_source, help, name);

  CreatePath(target);
  const std::string player = WithSlash(target) + kPlayerProgramName;
  Copy(own_folder, target, kPlayerProgramName);
  SetMachineText(kSuiteKey, "TellarionPlayer", player);
  SetMachineText(kSuiteKey, "Tellarion", first_release ? WithSlash(target) + "Tellarion.exe" : player);
  // The install program goes along because the uninstall entry names it, and later installs start
  // it with /r or /m.
  Copy(own_folder, target, kPlayerProgram);

  ShareRuntime(own_folder);

  Copy(own_folder, target, "vireo.dll");
  // The first release also gets vireo.dll in the shared folder. Only when that copy succeeds is
  // the vsq.dll beside it unregistered and deleted.
  if (first_release) {
    const std::string shared = WithSlash(SystemFolder()) + "Norv";
    CreatePath(shared);
    if (CopyFileA(PlayerFile(own_folder, "vireo.dll").c_str(), PlayerFile(shared, "vireo.dll").c_str(), FALSE))
      UnregisterAndDelete(PlayerFile(shared, "vsq.dll"));
  }
  for (const char* name : {"vireo.vxd", "T98Unstager.ini", "Tellarion.ini"}) Copy(own_folder, target, name);
  // Everything else the player needs to play where nothing of the suite is: the files its list
  // names. Without the suite nobody has registered the servers the engine creates its objects
  // from, so the player's copies are; with the suite, its installer registered the same servers
  // from its program folder, and they stay the suite's.
  for (const std::string& name : ListedPlayerFiles(own_folder)) {
    // The copy stands first in the condition, so each listed file is copied whether or not it is a
    // server. Registration then needs a successful copy, no suite and a server name.
    if (!Copy(own_folder, target, name.c_str()) || suite_drive || !IsPlayerServer(name)) continue;
    RegisterServer(PlayerFile(target, name.c_str()));
  }
  // The programs arrived as data (unpacked from a package): installed for the machine, anyone may
  // start them, the show files' command and the uninstall entry included.
  for (const char* program : {kPlayerProgramName, kPlayerProgram}) norv::allow_everyone_to_run(PlayerFile(target, program));

  SetMachineText(kSuiteKey, "Content", ContentFolder(target));
  RegisterShowFiles(target);
  if (const std::string programs = StartMenuProgramsFolder(); !programs.empty())
    CreateShortcutAt(programs + kPlayerShortcut, target, kPlayerProgramName);
}

}  // namespace

// Here own_folder is the installed player's folder, so the help comes from the help folder on its
// drive. The program itself and the emptied folder are left to the caller that started /m, as
// InstallPlayer does.
void MovePlayer(const std::string& target, const std::string& own_folder) {
  const std::string help_source = PlayerHelpFolder(own_folder);
  InstallFrom(own_folder, target, help_source);
  DeleteSources(own_folder, help_source, true);
}

// Only a strictly newer installed player is kept; an equal version is installed over. A kept
// player is moved when the target differs, and otherwise just has its content folder set for the
// target's drive.
void InstallPlayer(const std::string& target, const std::string& own_folder) {
  const auto existing = ExistingPlayerFolder();
  const std::uint64_t own_version = norv::foundation::GetFileProductVersion(PlayerFile(own_folder, kPlayerProgramName));
  if (existing && norv::foundation::GetFileProductVersion(PlayerFile(*existing, kPlayerProgramName)) > own_version) {
    if (!EqualsNoCase(StripTrailingSlash(*existing), StripTrailingSlash(target))) {
      const std::string uninstaller = PlayerFile(*existing, kPlayerProgram);
      // The newer player moves itself: its own program runs with /m and the target. It cannot
      // delete its running file, so once it has ended the file and the emptied folders are removed
      // from here.
      StartProgram(uninstaller, "/m " + target, true);
      DeleteFileA(uninstaller.c_str());
      RemoveFolderAndEmptyParents(*existing);
    } else {
      SetMachineText(kSuiteKey, "Content", ContentFolder(target));
    }
    // The carried files are no longer needed even though none was installed. The help files lie in
    // own_folder itself, so no separate help folder is removed.
    DeleteSources(own_folder, own_folder, false);
    return;
  }
  // The player's settings outlive its update.
  if (existing) Copy(*existing, own_folder, "Tellarion.ini");
  // RemoveOlderPlayers deletes Tellarion.ini along with an older player. The copy just put into
  // own_folder survives that and is what reaches the target.
  InstallFrom(own_folder, target, own_folder);
  DeleteSources(own_folder, own_folder, false);
}

}  // namespace setup
