/*
 * Runs installation steps on this machine by handing each one to a helper and keeping what the
 * later steps need in members.
 */
#include "player/player_paths.h"
#include "setup/installer_context.h"

namespace setup {

std::string SystemInstallerContext::ProgramsFolder() { return StartMenuProgramsFolder(); }

bool SystemInstallerContext::RunAndWait(const std::string& program, const std::string& arguments) {
  return StartProgram(program, arguments, true);
}

// A true from SetUpDriver only raises reboot_needed_; a false leaves an earlier true in place.
bool SystemInstallerContext::DriverAndSystemSetUp(const std::string& folder) {
  if (SetUpDriver(folder)) reboot_needed_ = true;
  return true;
}

bool SystemInstallerContext::RegisterServers() {
  RegisterList(disk_.register_list(), status_);
  return true;
}

}  // namespace setup
