// The installer application's side of the install components: the system steps of the driver
// and system set-up, registration and the programs it runs, over the running system.
#pragma once

#include <string>

#include "setup/install_components.h"
#include "setup/system_setup.h"

namespace setup {

class SystemInstallerContext : public InstallerContext {
 public:
  SystemInstallerContext(std::string suite_root, std::uint32_t media_build, StatusLine status = {})
      : suite_root_(std::move(suite_root)), media_build_(media_build), status_(std::move(status)) {}

  DiskDescription& disk() override { return disk_; }
  std::string SuiteRoot() override { return suite_root_; }
  std::uint32_t MediaBuild() override { return media_build_; }
  std::string ProgramsFolder() override;
  bool HasMmx() override { return setup::HasMmx(); }
  bool IsWindowsNt() override { return IsWindowsNT(); }
  bool RunAndWait(const std::string& program, const std::string& arguments) override;
  // The driver set-up; a restart it needs is kept in reboot_needed().
  bool DriverAndSystemSetUp(const std::string& folder) override;
  bool RegisterServers() override;
  void UnregisterServer(const std::string& path) override { setup::UnregisterServer(path); }

  void set_suite_root(std::string root) { suite_root_ = std::move(root); }
  bool reboot_needed() const { return reboot_needed_; }

 private:
  DiskDescription disk_;
  std::string suite_root_;
  std::uint32_t media_build_;
  StatusLine status_;
  bool reboot_needed_ = false;
};

}  // namespace setup
