// The installer program's start-up up to its shown window, shared by `_stager` and its driver:
// the work folder, the installer's font, OLE, the system tests, the servers its window needs and
// the window over the installer application. What ends with it: the font, OLE, and the self
// clean-up when a complete removal armed it. The set-up mutex and the message loop are the
// caller's.
#pragma once

#include <memory>
#include <string>

#include "setup/installer_window.h"

namespace setup {

class InstallerProgram {
 public:
  // Null after the failing step's message, with the program's exit status in `exit_code`.
  static std::unique_ptr<InstallerProgram> Start(const std::string& command_line, int& exit_code);
  ~InstallerProgram();
  InstallerProgram(const InstallerProgram&) = delete;
  InstallerProgram& operator=(const InstallerProgram&) = delete;

  InstallerWindow& window() { return *window_; }

 private:
  InstallerProgram() = default;

  bool font_added_ = false;
  bool ole_ = false;
  std::unique_ptr<SystemInstallerContext> context_;
  std::unique_ptr<InstallerWindow> window_;
};

}  // namespace setup
