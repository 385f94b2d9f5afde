#include "setup/clean_up.h"

#include <optional>

#include "setup/copy_thread.h"
#include "setup/install_paths.h"
#include "setup/installer_steps.h"
#include "setup/system_setup.h"
#include "win/file.h"

namespace setup {
namespace {

// Beside the uninstall parts the uninstaller's folder holds the register list's report.
constexpr const char* kUninstallerExtras[] = {"regerror.txt", kLayerLibrary};
constexpr const char* kMakerHelpers[] = {"vardex98.dll", "kestx98.dll", "vardo98.dll"};
// The uninstaller's folder is the capture software's; an older layout had it under the suite's.
constexpr const char* kUninstallerParents[] = {"Fotrix", "Wexlo"};

// `path` when it fits the program's buffers; a path that would have to be cut is left alone.
std::optional<std::string> Fitting(std::string path) {
  if (path.size() + 1 > kCleanUpPathBuffer) return std::nullopt;
  return path;
}

void CleanUninstallerFolder(const std::string& root, const char* parent_name) {
  const auto parent = Fitting(WithSlash(root) + parent_name);
  const auto folder = Fitting(WithSlash(root) + parent_name + "\\Uninstaller");
  if (!parent || !folder) return;
  // Servers are unregistered before their file goes, so no registration names a deleted file.
  auto remove = [&](const char* name) {
    const auto path = Fitting(*folder + "\\" + HostFileName(name));
    if (!path) return;
    if (IsUninstallServer(name) && GetFileAttributesA(path->c_str()) != INVALID_FILE_ATTRIBUTES) UnregisterServer(*path);
    DeleteFileA(path->c_str());
  };
  for (const char* name : kUninstallParts) remove(name);
  for (const char* name : kUninstallerExtras) remove(name);
  RemoveDirectoryA(folder->c_str());
  RemoveDirectoryA(parent->c_str());
}

void CleanMakerHelpers() {
  char system[kCleanUpPathBuffer] = {};
  const UINT length = GetSystemDirectoryA(system, sizeof system);
  if (length == 0 || length >= sizeof system) return;
  const auto folder = Fitting(std::string(system, length) + "\\norv");
  if (!folder) return;
  for (const char* name : kMakerHelpers)
    if (const auto path = Fitting(*folder + "\\" + HostFileName(name))) DeleteFileA(path->c_str());
  RemoveDirectoryA(folder->c_str());
}

void ScheduleOwnDeletion() {
  char windows[kCleanUpPathBuffer] = {};
  const UINT length = GetWindowsDirectoryA(windows, sizeof windows);
  if (length == 0 || length >= sizeof windows) return;
  if (const auto self = Fitting(std::string(windows, length) + "\\temp\\" + HostFileName("unstager.exe")))
    ReplaceAtReboot(*self, nullptr);
  // The layer's library that the self clean-up put beside this program goes with it.
  if (const auto layer = Fitting(std::string(windows, length) + "\\temp\\" + kLayerLibrary);
      layer && GetFileAttributesA(layer->c_str()) != INVALID_FILE_ATTRIBUTES)
    ReplaceAtReboot(*layer, nullptr);
}

}  // namespace

void RunCleanUp(const std::vector<std::string>& arguments) {
  if (arguments.size() != 1) return;
  const std::string& root = arguments.front();
  if (root.empty()) return;
  for (const char* parent : kUninstallerParents) CleanUninstallerFolder(root, parent);
  CleanMakerHelpers();
  ScheduleOwnDeletion();
}

}  // namespace setup
