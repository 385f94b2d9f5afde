/*
 * Decides which components to install or remove, then hands the choices to the disk's copy queue
 * or to each component's Remove. Groups and components are tied by section names: selecting a
 * group marks the components that own one of its sections. MeasureAndPropose comes first, because
 * its proposals rest on the measured state; QueueSelected and RemoveSelected then act on the
 * selection flags. The common component is handled apart: it is queued along with any other and
 * removed once no other stays. The free functions at the end check the chosen root and drive and
 * word the component rows.
 */
#include "setup/install_decisions.h"

#include "common/ascii.h"
#include "win/file.h"
#include "win/registry.h"

namespace setup {
namespace {

constexpr char kQueueTag[] = "foobar";
constexpr std::uint32_t kQueueFlag = 1;
constexpr std::size_t kLongestRoot = 260;

bool HasSection(const InstallComponent& component, const std::string& section) {
  for (const ComponentSection& own : component.sections())
    if (EqualsNoCase(own.name, section)) return true;
  return false;
}

const InstallDrive* FindDrive(char letter, const std::vector<InstallDrive>& drives) {
  for (const InstallDrive& drive : drives)
    if (UpperAscii(drive.letter) == UpperAscii(letter)) return &drive;
  return nullptr;
}

}  // namespace

InstallComponent* InstallDecisions::Common() {
  for (auto& component : table_)
    if (component->display_name() == kCommonComponentsName) return component.get();
  return nullptr;
}

// Groups are numbered from 1, and a number outside the table needs nothing. One component that is
// not installed is enough for true.
bool InstallDecisions::GroupNeedsInstall(int group) const {
  const auto& groups = context_.disk().copy_groups();
  if (group < 1 || std::size_t(group) > groups.size()) return false;
  for (const std::string& section : groups[std::size_t(group) - 1].values)
    for (const auto& component : table_)
      if (HasSection(*component, section) && !component->installed()) return true;
  return false;
}

void InstallDecisions::MeasureAndPropose(std::uint32_t installed_build) {
  // The content components note here whether content was installed before this run's copy.
  context_.content_installed_before = false;
  for (auto& component : table_) component->Measure(context_);
  install_basic2_present = false;
  {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\Wexlo", 0, KEY_READ, &key) == ERROR_SUCCESS) {
      // Only the presence of the value matters, so no type, data or size is asked for.
      install_basic2_present = RegQueryValueExA(key, "InstallBasic2", nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
      RegCloseKey(key);
    }
  }
  const auto propose = [this](Portion& portion, int group, bool needed) {
    portion.already_installed = !needed;
    portion.checked = needed;
    SelectGroup(group, needed);
  };
  // An older build is offered again even when its components are all there: installed 300 against
  // media 312 gives true.
  propose(software, 1, GroupNeedsInstall(1) || installed_build < context_.MediaBuild());
  // With the suite installed, the two content portions keep their earlier values; RemoveSelected
  // leaves content alone in that case too.
  if (suite_installed_) return;
  propose(basic_content, 2, GroupNeedsInstall(2));
  propose(additional_content, 3, GroupNeedsInstall(3));
}

// Switching on clears remove_selected, so a component is not both copied and removed. Switching
// off leaves that flag alone and also drops a component that another group had selected, so the
// last call wins.
void InstallDecisions::SelectGroup(int group, bool on) {
  const auto& groups = context_.disk().copy_groups();
  if (group < 1 || std::size_t(group) > groups.size()) return;
  for (const std::string& section : groups[std::size_t(group) - 1].values)
    for (auto& component : table_) {
      if (!HasSection(*component, section)) continue;
      component->install_selected = on;
      if (on) component->remove_selected = false;
    }
}

int InstallDecisions::QueueSelected(const std::string& install_root) {
  DiskDescription& disk = context_.disk();
  // Starting from an empty queue lets this run again after a changed selection without doubling
  // entries.
  disk.ClearQueue();
  InstallComponent* common = Common();
  std::size_t queued = 0;
  const auto queue = [&](InstallComponent& component) {
    for (const ComponentSection& section : component.sections()) {
      std::uint64_t bytes = 0;
      const auto count = disk.QueueSection(kQueueTag, section.name, install_root, kQueueFlag, bytes);
      if (!count) return false;
      queued = *count;
    }
    return true;
  };
  bool any = false;
  for (auto& component : table_) {
    if (component.get() == common || !component->install_selected) continue;
    if (!queue(*component)) return -1;
    any = true;
  }
  // The common component goes last, and goes in even when unselected if another component was
  // queued.
  if (common && (any || common->install_selected) && !queue(*common)) return -1;
  return int(queued);
}

bool InstallDecisions::RemoveSelected() {
  InstallComponent* common = Common();
  if (common) {
    bool others_go = true;
    for (const auto& component : table_) {
      if (component.get() == common) continue;
      // A component counts as gone if it is marked for removal, or is neither installed nor chosen
      // for install. A single one that stays keeps the common component, whose flag is overwritten
      // whatever it was before.
      const bool gone = (!component->installed() && !component->install_selected) || component->remove_selected;
      others_go = others_go && gone;
    }
    common->remove_selected = others_go;
  }
  for (auto& component : table_) {
    if (!component->remove_selected) continue;
    component->Remove(context_);
    component->MarkNotInstalled();
  }
  if (!suite_installed_) RemoveContent(context_);
  for (const auto& component : table_)
    if (component->installed()) return false;
  return true;
}

RootChoice ChooseInstallRoot(char drive, const std::vector<InstallDrive>& drives) {
  const InstallDrive* found = FindDrive(drive, drives);
  if (!found)
    return {std::nullopt, "The selected drive is not present on your machine.  Please",
            "type in a new full path name including a valid drive letter."};
  if (found->type == DRIVE_CDROM)
    return {std::nullopt, "The selected directory is write protected or a CD-ROM drive.",
            "Please type in a new full path name including drive letter."};
  return {std::string(1, UpperAscii(drive)) + ":\\Program Files\\Norv", {}, {}};
}

bool IsValidRootText(const std::string& root) {
  // The length test comes before root[1] is read. The rest starts after the drive colon, so
  // "C:\Norv" passes while "C:\a:b" fails on its second colon.
  if (root.size() > kLongestRoot || root.size() < 2 || root[1] != ':') return false;
  const std::string_view rest = std::string_view(root).substr(2);
  if (rest.find("\\\\") != std::string_view::npos) return false;
  return rest.find_first_of("/:*?<>|\"") == std::string_view::npos;
}

std::string ComponentRowText(const InstallComponent& component) {
  const std::uint64_t bytes = component.install_drive_bytes() + component.system_drive_bytes();
  std::string text = component.display_name() + " ";
  // Up to and including 1 MB the size is shown in K, and both units round down: 1048576 bytes give
  // "1024 K", 1048577 give "1 MB".
  text += bytes <= (1u << 20) ? std::to_string(bytes >> 10) + " K" : std::to_string(bytes >> 20) + " MB";
  if (component.installed()) text += " (Already Installed)";
  return text;
}

bool HasEnoughSpace(char drive, const std::vector<InstallDrive>& drives, const DiskDescription& disk) {
  const InstallDrive* found = FindDrive(drive, drives);
  if (!found || found->type == DRIVE_CDROM) return false;
  std::uint64_t needed_mb = 0;
  for (std::size_t i = 0; i < disk.sections().size() && i < 3; ++i) needed_mb += disk.sections()[i].size >> 20;
  return found->free_mb >= needed_mb;
}

}  // namespace setup
