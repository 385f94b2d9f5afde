/*
 * Carries out the system side of setup and removal: finds the install medium, reads installed
 * folders from the registry, words the error and finish pages, and puts the uninstaller in place
 * and takes it away again. The functions keep no state between calls; what links them is the disk
 * and the registry. CopyUninstallParts fills the folder named by UninstallerFolder and writes the
 * uninstall entry, and SelfCleanUp later works through the same folder and list of parts.
 * SelfCleanUp leaves some work for after a restart, which RestartWindows can start.
 */
#include "setup/installer_steps.h"

#include "common/ascii.h"
#include "components/registry_values.h"
#include "norv/whole_file.h"
#include "setup/copy_thread.h"
#include "setup/debug_log.h"
#include "setup/folders.h"
#include "setup/install_paths.h"
#include "setup/system_setup.h"
#include "norv/registry_key.h"
#include "win/file.h"
#include "win/registry.h"
#include "win/process.h"
#include "win/security.h"
#include "win/shutdown.h"
#include "win/sysinfo.h"

namespace setup {
namespace {

constexpr char kUninstallKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";
constexpr char kFirstDisk[] = "Fotrix NTSC Disk 1";
constexpr std::size_t kDescriptionLimit = 1 << 20;

std::string WindowsTempFile(const char* name) {
  char windows[MAX_PATH] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  // With too small a buffer GetWindowsDirectoryA returns the size it needs, not a copied length,
  // so MAX_PATH or more is refused like 0. SelfCleanUp takes the empty result to mean that no
  // clean-up program can be placed.
  if (length == 0 || length >= sizeof windows) return {};
  return std::string(windows, length) + "\\temp\\" + name;
}

}  // namespace

// Takes the name as the part list spells it: SelfCleanUp asks before HostFileName is applied.
bool IsUninstallServer(std::string_view name) {
  for (const char* server : kUninstallServers)
    if (EqualsNoCase(name, server)) return true;
  return false;
}

// An argument beats the registry: "  D:\Work " gives "D:\Work", with inner spaces kept. A blank
// command line falls back to the capture entry's folder, and no value means that neither source
// named one.
std::optional<std::string> InstallerWorkFolder(std::string_view command_line) {
  while (!command_line.empty() && command_line.front() == ' ') command_line.remove_prefix(1);
  while (!command_line.empty() && command_line.back() == ' ') command_line.remove_suffix(1);
  if (!command_line.empty()) return std::string(command_line);
  const auto installed = MachineText(kCaptureKey, "Uninstall");
  if (!installed || installed->empty()) return std::nullopt;
  return WithSlash(*installed) + "Uninstaller";
}

// The registry value alone is not enough: the data file under it must exist too, so an entry left
// behind without its files counts as not installed.
bool SuiteInstalled() {
  const auto root = MachineText(kSuiteKey, "Uninstall");
  return root && !root->empty() &&
         GetFileAttributesA((WithSlash(*root) + "Wexlo\\Uninstaller\\Data.inf").c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Cuts the last component off the capture folder: "C:\Apps\Capture" gives "C:\Apps". A path
// without a backslash comes back whole, and a missing or empty value gives an empty string.
std::string InstalledCaptureRoot() {
  const auto folder = MachineText(kCaptureKey, "Uninstall");
  if (!folder || folder->empty()) return {};
  std::string root = StripTrailingSlash(*folder);
  const std::size_t slash = root.find_last_of('\\');
  return slash == std::string::npos ? root : root.substr(0, slash);
}

// `detail` matters for page 7 alone; a page outside 1 to 13 gives empty lines.
PageLines ErrorPageLines(int page, int detail) {
  switch (page) {
    case 1: return {"Error: Problem with compressed file.  Unable to set", "file pointer for next file to copy."};
    case 2: return {"Error: Could not allocate enough memory to copy file.", "Please close all applications and then run Setup again."};
    case 3: return {"Error: Could not read the file to copy.", ""};
    case 4: return {"Error: Unable to decompress file. Please try running", "Setup again."};
    case 5: return {"Error: Could not set file attributes.", ""};
    case 6: return {"Error: Could not create file.", ""};
    case 7: {
      static constexpr const char* kDetails[] = {
          "E0:  Error writing uncompressed file.", "E1:  Unable to allocate enough memory.",
          "E2:  Unable to read compressed file.", "E3:  Unable to allocate enough memory.",
          "E4:  Actual and expected file size mismatch.", "E5:  Error disk full.", "E6:  Write error.",
          "E7:  Error disk full.", "E8:  Write error.", "E9:  Unable to read compressed file.",
          "E10:  Corrupt data read from CD-ROM.", "E11:  Error decompressing from file data.trn."};
      // E99 stands unless the detail has a text of its own: 0 to 11 index the table and 20 is set
      // apart, so 12 or -1 keeps E99. The range test guards the array against such values.
      std::string second = "E99: Corrupt data read from CD-ROM.";
      if (detail >= 0 && detail < int(std::size(kDetails))) second = kDetails[detail];
      if (detail == 20) second = "E20:  Too many errors reading CD-ROM.  Exiting.";
      return {"Error: Unable to write the file to disk.", second};
    }
    case 8: return {"Error: Could not rename the file.", ""};
    case 9: return {"Error: Could not reset the file time.", ""};
    case 10: return {"Error: Could not get disk information from Logfile.", ""};
    case 11: return {"Error: Unable to create a file queue to copy files", "to system.  Logfile.ini maybe corrupt."};
    case 12: return {"Error: There is no more available disk space.  Please", "free some space and run Setup again."};
    case 13: return {"Error: Couldn't create the specified directory.  Make sure", "you have write access to the directory and run Setup again."};
    default: return {};
  }
}

// The last field is true for the two kinds whose second text speaks of a restart.
FinishTexts FinishPage(FinishKind kind) {
  switch (kind) {
    case FinishKind::installed:
      return {{"Fotrix has been successfully installed", "on your computer system."}, {}, false};
    case FinishKind::installed_restart:
      return {{"Fotrix has been successfully installed", "on your computer system."},
              {"You must restart your computer before using Fotrix.", "Would you like to restart Now or Later?"},
              true};
    case FinishKind::removed:
      return {{"Fotrix has been successfully uninstalled", "from your computer system."},
              {"You must restart your computer before all", "files will be deleted."},
              true};
  }
  return {};
}

// Judges a disk by the second line of its description. In "x\nFotrix NTSC Disk 1\r\n" the line
// starts at 2 and runs for 19 characters, carriage return included, which is why the name is
// searched for and not compared whole.
bool IsFirstDiskDescription(const std::string& path) {
  const auto text = norv::read_whole_text(path, kDescriptionLimit);
  if (!text) return false;
  const std::size_t first_end = text->find('\n');
  if (first_end == std::string::npos) return false;
  const std::size_t second_end = text->find('\n', first_end + 1);
  const std::string second = text->substr(first_end + 1, second_end == std::string::npos ? std::string::npos
                                                                                          : second_end - first_end - 1);
  return second.find(kFirstDisk) != std::string::npos;
}

// CD-ROM drives are tried first, in letter order, and the current folder last. Bit 3 of the drive
// mask, for example, stands for D:, which gives "D:\Init" when its description matches.
std::optional<std::string> FindMedium(const std::string& current_folder) {
  const DWORD drives = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    if ((drives & (1u << letter)) == 0) continue;
    const std::string root = std::string(1, char('A' + letter)) + ":\\";
    if (GetDriveTypeA(root.c_str()) != DRIVE_CDROM) continue;
    if (IsFirstDiskDescription(root + "Init\\logfile.ini")) return root + "Init";
  }
  const std::string folder = WithSlash(current_folder);
  // A plain folder must hold the data file as well as the description, a test the drives above do
  // not get.
  if (IsFirstDiskDescription(folder + "logfile.ini") &&
      GetFileAttributesA((folder + "data.trn").c_str()) != INVALID_FILE_ATTRIBUTES)
    return current_folder;
  return std::nullopt;
}

std::string UninstallerFolder(const std::string& install_root) {
  return WithSlash(install_root) + "Fotrix\\Uninstaller";
}

// Returns false only when the folder cannot be made; a part that fails to copy is passed over.
bool CopyUninstallParts(const std::string& medium_folder, const std::string& install_root) {
  const std::string folder = UninstallerFolder(install_root);
  if (!CreatePath(folder)) return false;
  const std::string from = WithSlash(medium_folder);
  auto copy = [&](const std::string& name) {
    const std::string target = folder + "\\" + name;
    // CopyFileA carries attributes over, and files from a CD arrive read-only. Clearing that lets
    // DeleteFileA remove them in SelfCleanUp.
    if (CopyFileA((from + name).c_str(), target.c_str(), FALSE)) SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  };
  for (const char* name : kUninstallParts) copy(HostFileName(name));
  copy(kLayerLibrary);
  SetMachineText(kUninstallEntryKey, "DisplayName", "Fotrix Video Snapshot 4.0");
  SetMachineText(kUninstallEntryKey, "UninstallString", folder + "\\" + HostFileName("_stager.exe"));
  return true;
}

void SelfCleanUp(const std::string& install_root) {
  const std::string folder = UninstallerFolder(install_root);
  const std::string cleaner = WindowsTempFile(HostFileName("unstager.exe").c_str());
  if (!cleaner.empty()) {
    // Copied before the loop below starts deleting from this folder. FALSE lets the copy replace
    // one left by an earlier run.
    CopyFileA((folder + "\\" + HostFileName("unstager.exe")).c_str(), cleaner.c_str(), FALSE);
    // The copied program needs the layer's library beside it.
    CopyFileA((folder + "\\" + kLayerLibrary).c_str(), (ParentWithSlash(cleaner) + kLayerLibrary).c_str(), FALSE);
  }
  const std::string running = HostFileName("_stager.exe");
  for (const char* name : kUninstallParts) {
    const std::string path = folder + "\\" + HostFileName(name);
    if (EqualsNoCase(HostFileName(name), running)) continue;  // the running program goes at the restart
    // Unregistering comes before the delete, while the server's file is still there.
    if (IsUninstallServer(name) && GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES) UnregisterServer(path);
    DeleteFileA(path.c_str());
  }
  ReplaceAtReboot(folder + "\\" + running, nullptr);
  norv::RegistryKey uninstall;
  if (uninstall.Open(HKEY_LOCAL_MACHINE, kUninstallKey, KEY_ALL_ACCESS) == ERROR_SUCCESS)
    RegDeleteKeyA(uninstall.get(), "Fotrix40");
  // The root is quoted: the default one holds a space, and the clean-up program does nothing
  // unless it is given exactly one argument.
  if (!cleaner.empty()) SetMachineText(kRunOnceKey, "unstager.exe", "\"" + cleaner + "\" \"" + install_root + "\"");
  DeleteFileA(DebugLogPath().c_str());
}

// Windows refuses ExitWindowsEx unless the shutdown privilege is enabled in the process token,
// where it is normally present but switched off. A failure on the way there is not reported by
// itself: the last call then fails and gives false.
bool RestartWindows() {
  HANDLE token = nullptr;
  if (OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token)) {
    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    if (LookupPrivilegeValueA(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid))
      AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
    CloseHandle(token);
  }
  // True means that the restart has begun; the call returns before Windows goes down, so the
  // program still has to end normally.
  return ExitWindowsEx(EWX_REBOOT, 0) != FALSE;
}

}  // namespace setup
