// _stager [MEDIUM FOLDER]: the capture software's installer, or, started without a command line
// from its installed copy, its uninstaller. One instance at a time; the window and its wizard
// are the installer application's (setup/installer_window.h).
#include <cstdio>
#include <string>

#include "setup/install_paths.h"
#include "setup/install_progress.h"
#include "setup/installer_steps.h"
#include "setup/installer_window.h"
#include "setup/system_setup.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/gdi_text.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/sync.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace {

constexpr char kFontFile[] = "Tt0009m_.ttf";

void Complain(const std::string& text, const char* caption) {
  MessageBoxA(nullptr, text.c_str(), caption, MB_OK | MB_ICONERROR);
}

// The servers the window needs, from the current folder, with the text of each one's failure.
bool RegisterOwnServers() {
  struct Server {
    const char* file;
    const char* failure;
  };
  const Server servers[] = {{"ctlkit2.dll", "Unable to register Ctlkit2.dll (hr = 0x%x)"},
                            {"Pixvert2.dll", "Unable to register Pixvert2.dll (hr = 0x%x)."},
                            {"Cursor.dll", "Unable to register cursor.dll (hr = 0x%x)"}};
  for (const Server& server : servers) {
    const HRESULT result = setup::RegisterServer(setup::HostFileName(std::string(".\\") + server.file));
    if (SUCCEEDED(result)) continue;
    char text[160];
    if (result == E_ACCESSDENIED)
      std::snprintf(text, sizeof text,
                    "You do not have administrator access on this computer.  Unable to install the Fotrix software.");
    else
      std::snprintf(text, sizeof text, server.failure, unsigned(result));
    Complain(text, "ERROR");
    return false;
  }
  return true;
}

int Run(const std::string& command_line) {
  const auto work_folder = setup::InstallerWorkFolder(command_line);
  if (!work_folder) {
    MessageBoxA(nullptr, setup::kNoInstallation, "Error", MB_OK);
    return -1;
  }
  SetCurrentDirectoryA(work_folder->c_str());
  AddFontResourceA(kFontFile);
  struct FontHold {
    ~FontHold() { RemoveFontResourceA(kFontFile); }
  } font;

  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) {
    char text[64];
    std::snprintf(text, sizeof text, "Can't talk to COM: %X\n", unsigned(ole));
    Complain(text, "ERROR");
    return 0;
  }
  struct OleHold {
    ~OleHold() { OleUninitialize(); }
  } ole_hold;
  if (setup::IsWindowsNT()) {
    if (setup::IsAdministrator() != S_OK) {
      Complain("You do not have administrator access on this computer.  Unable to install Fotrix Video Snapshot "
               "software.",
               "ERROR");
      return 0;
    }
    if (!setup::NtServicePackOk()) {
      Complain("Fotrix Video Snapshot needs Windows NT 4.0 with Service Pack 3 or newer.  Service packs are "
               "obtained from the maker of Windows.",
               "ERROR");
      return 0;
    }
  }
  if (!RegisterOwnServers()) return 0;

  setup::InstallerStart start;
  start.medium_folder = command_line.empty() ? std::string() : *work_folder;
  start.work_folder = *work_folder;
  start.media_build = setup::ReadMediaBuild(*work_folder);
  start.installed_build = setup::ReadInstalledBuild();
  start.suite_installed = setup::SuiteInstalled();
  start.installed_root = setup::InstalledCaptureRoot();
  start.capture_installed = !start.installed_root.empty();
  start.drives = setup::BuildDriveTable();
  setup::SystemInstallerContext context(start.installed_root, start.media_build);
  if (!setup::InstallerWindow::RegisterWindowClass(GetModuleHandleA(nullptr))) return 0;
  auto window = setup::InstallerWindow::Create(context, start);
  if (!window) return 0;

  MSG message;
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  const bool clean_up = window->app().self_clean_up_armed();
  const std::string root = window->app().clean_up_root();
  window.reset();
  if (clean_up) setup::SelfCleanUp(root);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string command_line;
  for (int i = 1; i < argc; ++i) command_line += (i > 1 ? " " : "") + std::string(argv[i]);
  HANDLE mutex = CreateMutexA(nullptr, FALSE, setup::kSetupMutex);
  if (mutex == nullptr || WaitForSingleObject(mutex, setup::kSetupMutexWaitMs) == WAIT_TIMEOUT) {
    Complain(setup::kAlreadyRunning, "ERROR");
    if (mutex != nullptr) CloseHandle(mutex);
    return 0;
  }
  const int result = Run(command_line);
  ReleaseMutex(mutex);
  CloseHandle(mutex);
  if (!command_line.empty()) DeleteFileA(".\\wex11.exe");
  return result;
}
