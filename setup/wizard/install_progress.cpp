/*
 * Supplies figures for the setup: how many billboards and lights the copy has earned, which drives
 * exist, and the builds on the media and on the machine. InstallProgress splits the total into
 * equal shares at construction, and each Add carries bytes toward the next one. BestFixedDrive
 * picks from a table such as BuildDriveTable returns.
 */
#include "setup/install_progress.h"

#include <cstdlib>

#include "common/ascii.h"
#include "components/registry_values.h"
#include "norv/whole_file.h"
#include "setup/destination.h"
#include "setup/install_paths.h"
#include "win/file.h"

namespace setup {
namespace {

// Media after build 300 carry a thirteenth billboard.
constexpr std::uint32_t kLastTwelveBillboardBuild = 300;
// With all 26 letters in use, the table stops before Z.
constexpr int kDrives = 25;

}  // namespace

InstallProgress::InstallProgress(std::uint64_t total, std::uint32_t media_build, std::size_t queued_files)
    : queued_files_(queued_files), billboards_(media_build > kLastTwelveBillboardBuild ? 13 : 12) {
  billboard_share_ = total / std::uint64_t(billboards_);
  light_share_ = (total + kProgressLights / 2) / kProgressLights;
}

void InstallProgress::Add(std::uint64_t bytes) {
  if (++messages_ == 1) {
    pictures_shown_ = 1;
    lights_on_ = 1;
  }
  since_picture_ += bytes;
  since_light_ += bytes;
  // One large file can earn several pictures: with a share of 100, adding 250 earns two and
  // carries 50. A share of 0 is skipped, since it would show them all at once.
  while (billboard_share_ > 0 && since_picture_ >= billboard_share_ && pictures_shown_ < billboards_) {
    since_picture_ -= billboard_share_;
    ++pictures_shown_;
  }
  while (light_share_ > 0 && since_light_ >= light_share_ && lights_on_ < kProgressLights) {
    since_light_ -= light_share_;
    ++lights_on_;
  }
  // The share is rounded, so the message that reaches the queued file count lights whatever is
  // still dark.
  if (messages_ == queued_files_) lights_on_ = kProgressLights;
}

std::vector<DriveEntry> BuildDriveTable() {
  std::vector<DriveEntry> drives;
  const std::string system = SystemFolder();
  const DWORD present = GetLogicalDrives();
  for (int index = 0; index < 26 && int(drives.size()) < kDrives; ++index) {
    if (!(present & (1u << index))) continue;
    DriveEntry drive;
    drive.root = std::string(1, char('A' + index)) + ":\\";
    drive.type = GetDriveTypeA(drive.root.c_str());
    // The product of these is formed in 64 bits: 131072 free clusters of 64 sectors of 512 bytes
    // are 4294967296 bytes, too many for a DWORD, and give 4096 MB.
    DWORD sectors = 0, bytes = 0, free_clusters = 0, clusters = 0;
    if (GetDiskFreeSpaceA(drive.root.c_str(), &sectors, &bytes, &free_clusters, &clusters))
      drive.free_mb = std::uint32_t((std::uint64_t(free_clusters) * sectors * bytes) >> 20);
    drive.holds_system_folder = !system.empty() && UpperAscii(system[0]) == drive.root[0];
    drives.push_back(drive);
  }
  return drives;
}

std::optional<char> BestFixedDrive(const std::vector<DriveEntry>& drives) {
  std::optional<char> best;
  std::uint32_t most = 0;
  for (const DriveEntry& drive : drives) {
    // A figure of 0xFFFFFFFF would beat the real ones, so such entries are passed over.
    if (drive.type != DRIVE_FIXED || drive.free_mb == 0xFFFFFFFF) continue;
    if (!best || drive.free_mb > most) {
      best = drive.root[0];
      most = drive.free_mb;
    }
  }
  return best;
}

std::uint32_t ReadMediaBuild(const std::string& folder) {
  const auto text = norv::read_whole_text(WithSlash(folder) + "Time", 64);
  if (!text) return 0;
  // Parsing stops at the first character that is not a digit, so "312" and a line end give 312.
  // Text without a number gives 0, the same as a missing file.
  return std::uint32_t(std::strtoul(text->c_str(), nullptr, 10));
}

std::uint32_t ReadInstalledBuild() {
  // The build is read where the capture software's install writes it, so that a current install
  // is recognised as current.
  const auto build = MachineText(kCaptureKey, "Build");
  return build ? std::uint32_t(std::strtoul(build->c_str(), nullptr, 10)) : 0;
}

}  // namespace setup
