/*
 * Brings the installer program up and takes it down again. Start checks the work folder, the
 * rights and the Windows version, registers the servers the window needs, gathers what is known of
 * the present installation and then creates the window. A null result means that start-up ended
 * early. The destructor undoes just the steps that were reached, so each early return cleans up by
 * dropping the half-built object.
 */
#include "setup/installer_program.h"

#include <cstdio>
#include <optional>

#include "setup/install_paths.h"
#include "setup/install_progress.h"
#include "setup/installer_steps.h"
#include "setup/startup_dialog.h"
#include "setup/system_setup.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/gdi_text.h"
#include "win/module.h"
#include "win/ole.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace setup {
namespace {

constexpr char kFontFile[] = "Tt0009m_.ttf";

void Complain(const std::string& text) { MessageBoxA(nullptr, text.c_str(), "ERROR", MB_OK | MB_ICONERROR); }

// The servers the window needs, from the current folder, with the text of each one's failure.
bool RegisterOwnServers(StartupDialog& dialog) {
  // `failure` is a printf format that takes the HRESULT as its one unsigned argument.
  struct Server {
    const char* file;
    const char* failure;
  };
  const Server servers[] = {{"ctlkit2.dll", "Unable to register Ctlkit2.dll (hr = 0x%x)"},
                            {"Pixvert2.dll", "Unable to register Pixvert2.dll (hr = 0x%x)."},
                            {"Cursor.dll", "Unable to register cursor.dll (hr = 0x%x)"}};
  char folder[MAX_PATH] = {};
  const DWORD length = GetCurrentDirectoryA(sizeof folder, folder);
  // A length of 0 is a failure, and one not below the buffer size means the path did not fit; both
  // fall back to the relative folder.
  const std::string current = length > 0 && length < sizeof folder ? WithSlash(folder) : std::string(".\\");
  for (const Server& server : servers) {
    dialog.Step();
    const HRESULT result = RegisterServer(HostFileName(current + server.file));
    if (SUCCEEDED(result)) continue;
    char text[160];
    // Missing rights get a plain text instead of the error code. The first failure ends the
    // registration.
    if (result == E_ACCESSDENIED)
      std::snprintf(text, sizeof text,
                    "You do not have administrator access on this computer.  Unable to install the Fotrix software.");
    else
      std::snprintf(text, sizeof text, server.failure, unsigned(result));
    Complain(text);
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<InstallerProgram> InstallerProgram::Start(const std::string& command_line, int& exit_code) {
  exit_code = 0;
  const auto work_folder = InstallerWorkFolder(command_line);
  if (!work_folder) {
    MessageBoxA(nullptr, kNoInstallation, "Error", MB_OK);
    exit_code = -1;
    return nullptr;
  }
  std::unique_ptr<InstallerProgram> program(new InstallerProgram);
  // RegisterOwnServers and the search for the medium both begin at the current folder, so this has
  // to come before them.
  SetCurrentDirectoryA(work_folder->c_str());
  program->font_added_ = AddFontResourceA(kFontFile) > 0;
  // Optional so that it can be closed before the window shows; an early return closes it as well.
  std::optional<StartupDialog> dialog(std::in_place, GetModuleHandleA(nullptr));

  const HRESULT ole = OleInitialize(nullptr);
  if (FAILED(ole)) {
    char text[64];
    std::snprintf(text, sizeof text, "Can't talk to COM: %X\n", unsigned(ole));
    Complain(text);
    return nullptr;
  }
  program->ole_ = true;
  if (IsWindowsNT()) {
    // S_FALSE is a success code too, so the answer is compared with S_OK itself.
    if (IsAdministrator() != S_OK) {
      Complain("You do not have administrator access on this computer.  Unable to install Fotrix Video Snapshot "
               "software.");
      return nullptr;
    }
    if (!NtServicePackOk()) {
      Complain("Fotrix Video Snapshot needs Windows NT 4.0 with Service Pack 3 or newer.  Service packs are "
               "obtained from the maker of Windows.");
      return nullptr;
    }
  }
  if (!RegisterOwnServers(*dialog)) return nullptr;

  InstallerStart start;
  // Left empty without a command line, which makes the copy look for the medium later.
  start.medium_folder = command_line.empty() ? std::string() : *work_folder;
  start.work_folder = *work_folder;
  start.media_build = ReadMediaBuild(*work_folder);
  start.installed_build = ReadInstalledBuild();
  start.suite_installed = SuiteInstalled();
  start.installed_root = InstalledCaptureRoot();
  start.capture_installed = !start.installed_root.empty();
  start.drives = BuildDriveTable();
  // The window is built on a reference to this context, so the context must exist first and
  // outlive it.
  program->context_ = std::make_unique<SystemInstallerContext>(start.installed_root, start.media_build);
  if (!InstallerWindow::RegisterWindowClass(GetModuleHandleA(nullptr))) return nullptr;
  program->window_ = InstallerWindow::Create(*program->context_, start);
  if (!program->window_) return nullptr;
  // The start-up dialog gives way to the window.
  dialog.reset();
  program->window_->Show();
  return program;
}

InstallerProgram::~InstallerProgram() {
  // Both answers are copied out while the app still exists. Destroying the window ends the app and
  // waits for its threads; only then does the clean-up run, and OLE and the font are given up
  // last.
  const bool clean_up = window_ && window_->app().self_clean_up_armed();
  const std::string root = clean_up ? window_->app().clean_up_root() : std::string();
  window_.reset();
  if (clean_up) SelfCleanUp(root);
  if (ole_) OleUninitialize();
  if (font_added_) RemoveFontResourceA(kFontFile);
}

}  // namespace setup
