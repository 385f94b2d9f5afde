// The installer wizard's decisions: what is installed and what to propose, the portions and
// component selections, the install root and its drive, the queue of what to install and the
// removal of what the user chose to remove. The pages show and change this state.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "setup/install_components.h"
#include "setup/list.h"

namespace setup {

inline constexpr char kCommonComponentsName[] = "Common Components";

// One portion box of the wizard: software, basic content, additional content.
struct Portion {
  bool checked = false;
  bool already_installed = false;
};

// A drive of the installer's drive table.
struct InstallDrive {
  char letter = 0;
  std::uint32_t free_mb = 0xFFFFFFFF;
  UINT type = 0;  // DRIVE_FIXED, DRIVE_CDROM, ...
};

// What Begin says about a chosen drive: the install root, or the two lines that refuse it.
struct RootChoice {
  std::optional<std::string> root;
  std::string line2, line3;
};

class InstallDecisions {
 public:
  InstallDecisions(InstallerContext& context, List<std::unique_ptr<InstallComponent>>& table, bool suite_installed)
      : context_(context), table_(table), suite_installed_(suite_installed) {}

  // Measures every component and proposes the portions: a portion is proposed when one of its
  // group's sections belongs to a component that is not installed (the software also when the
  // installed build is older than the medium's), else marked installed and left out.
  void MeasureAndPropose(std::uint32_t installed_build);
  // For each section of copy group `group` (1 to 3): its components selected for install (their
  // removal cleared) when `on`, else their install selection cleared.
  void SelectGroup(int group, bool on);
  // Queues the files of every component selected for install, in table order, and of the
  // common components whenever anything is queued: the number of queued files, or -1 when a
  // section is malformed.
  int QueueSelected(const std::string& install_root);
  // Removes the components selected for removal (the common components only when nothing else
  // stays installed or selected), then content no show uses; true when no component stays
  // installed, so the self clean-up is to run.
  bool RemoveSelected();

  Portion software, basic_content, additional_content;
  bool remove_everything = false;
  bool install_basic2_present = false;

  // "Common Components" of the table, or null when it has none.
  InstallComponent* Common();

 private:
  bool GroupNeedsInstall(int group) const;

  InstallerContext& context_;
  List<std::unique_ptr<InstallComponent>>& table_;
  bool suite_installed_;
};

// The install root on `drive` ("<drive>:\Program Files\Norv"), or why not: a CD-ROM drive, or a
// drive not in `drives`.
RootChoice ChooseInstallRoot(char drive, const std::vector<InstallDrive>& drives);
// Whether a root typed as text may be used: at most 260 characters, and after the drive no "\\"
// and none of / : * ? < > | or a double quote.
bool IsValidRootText(const std::string& root);
// A component's row on the components page: "<name> <n> K" up to 1,048,576 bytes, else
// "<name> <n> MB", with " (Already Installed)" when installed.
std::string ComponentRowText(const InstallComponent& component);
// Whether the drive has room for the first three sections of the medium (never a CD-ROM drive
// or one not in the table).
bool HasEnoughSpace(char drive, const std::vector<InstallDrive>& drives, const DiskDescription& disk);

}  // namespace setup
