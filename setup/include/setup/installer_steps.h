// The installer application's steps outside its window: where it works from, the texts of its
// error and finish pages, finding the medium, the uninstall parts it leaves in the uninstaller
// folder, and the self clean-up after a complete removal.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace setup {

inline constexpr char kSetupMutex[] = "MutexToProtectSetup";
inline constexpr unsigned kSetupMutexWaitMs = 5000;
inline constexpr char kAlreadyRunning[] = "Install aborted because another copy of Install is already running.";
inline constexpr char kNoInstallation[] = "Unable to find existing Fotrix 4.0 installation.";
inline constexpr char kUninstallEntryKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Fotrix40";
inline constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// The folder the installer works from: the medium folder its command line names, or without a
// command line the installed copy's uninstaller folder (<"Uninstall" value>\Uninstaller);
// nullopt when there is no "Uninstall" value to start from.
std::optional<std::string> InstallerWorkFolder(std::string_view command_line);

// The suite is installed: its "Uninstall" value names a root whose Wexlo\Uninstaller\Data.inf
// exists.
bool SuiteInstalled();
// The root the capture software is installed under (its "Uninstall" value without the trailing
// "\Fotrix"), or "" when it is not installed.
std::string InstalledCaptureRoot();

// Two lines of the status strip; an empty text leaves its line empty.
struct PageLines {
  std::string first;
  std::string second;
};
// The error page `page` (1 to 13) with the write failure's `detail` (page 7 only).
PageLines ErrorPageLines(int page, int detail);

enum class FinishKind { installed, installed_restart, removed };
struct FinishTexts {
  PageLines title;   // lines 0 and the title's second line
  PageLines lines;   // lines 1 and 2
  bool offers_restart;  // "Now" and "Later"; otherwise "Exit"
};
FinishTexts FinishPage(FinishKind kind);

// The medium folder: a CD-ROM drive whose "Init\logfile.ini" names the first disk gives
// <drive>Init; else `current_folder` when its "logfile.ini" does and it holds "data.trn";
// nullopt when neither does.
std::optional<std::string> FindMedium(const std::string& current_folder);
// True when the second line of the disk description at `path` names the first disk.
bool IsFirstDiskDescription(const std::string& path);

// What the installer copies into <root>\Fotrix\Uninstaller and its self clean-up deletes there,
// by the names the installer writes (mapped to this system's names when used).
inline constexpr std::array<const char*, 13> kUninstallParts = {
    "tt0009m_.ttf", "time",         "setup.pnl",   "logfile.ini",   "data.inf",     "_stager.exe", "cursor.dll",
    "pixvert2.dll", "pixvert2r.dll", "unstager.exe", "ctlkit2.dll", "cfgmgr32.dll", "setupapi.dll"};
// The servers among them, unregistered before their file goes.
inline constexpr std::array<const char*, 4> kUninstallServers = {"cursor.dll", "pixvert2.dll", "pixvert2r.dll",
                                                                 "ctlkit2.dll"};
bool IsUninstallServer(std::string_view name);
// The layer's library, which every copied program of this system loads from beside itself.
inline constexpr char kLayerLibrary[] = "libnorv_platform.so";

// <root>\Fotrix\Uninstaller.
std::string UninstallerFolder(const std::string& install_root);
// Copies the uninstall parts the medium holds (and the layer's library) into the uninstaller
// folder, overwriting and as normal files, and enters the "Fotrix40" uninstall entry. False when
// the folder cannot be made.
bool CopyUninstallParts(const std::string& medium_folder, const std::string& install_root);
// After a removal that leaves nothing installed: the clean-up program goes to the Windows
// temporary folder and runs once at the next restart with the install root, the uninstall parts
// are unregistered and deleted, the running installer is deleted at the restart, the uninstall
// entry and the debug log go.
void SelfCleanUp(const std::string& install_root);

// "Now" on the finish page: the shutdown privilege enabled and Windows asked to restart (which
// this system records for norvrestart). False when the request was refused.
bool RestartWindows();

}  // namespace setup
