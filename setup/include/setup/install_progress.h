// The installer's progress figures while it copies: which billboard picture to show and how many
// of the twelve lights are on, from the progress messages of the copy thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace setup {

inline constexpr int kProgressLights = 12;

class InstallProgress {
 public:
  // `total` is the sum of both sizes of every component selected for install.
  InstallProgress(std::uint64_t total, std::uint32_t media_build, std::size_t queued_files);

  // One progress message of `bytes`. The first shows picture 0 and switches on the first light.
  void Add(std::uint64_t bytes);

  int billboards() const { return billboards_; }
  // The pictures shown so far (the last one is on screen) and the lights on.
  int pictures_shown() const { return pictures_shown_; }
  int lights_on() const { return lights_on_; }

 private:
  std::uint64_t billboard_share_;
  std::uint64_t light_share_;
  std::size_t queued_files_;
  int billboards_;
  std::size_t messages_ = 0;
  std::uint64_t since_picture_ = 0;
  std::uint64_t since_light_ = 0;
  int pictures_shown_ = 0;
  int lights_on_ = 0;
};

// A drive of the installer's drive table.
struct DriveEntry {
  std::string root;                    // "C:\"
  std::uint32_t free_mb = 0xFFFFFFFF;  // unknown
  UINT type = 0;
  bool holds_system_folder = false;
};
// The logical drives (at most 25) with their free space, type and the system folder's mark.
std::vector<DriveEntry> BuildDriveTable();
// The fixed drive with the most free space.
std::optional<char> BestFixedDrive(const std::vector<DriveEntry>& drives);

// The build number written as text in <folder>\Time (0 when missing).
std::uint32_t ReadMediaBuild(const std::string& folder);
// The installed capture software's build, from the value its install writes (0 when missing).
std::uint32_t ReadInstalledBuild();

}  // namespace setup
