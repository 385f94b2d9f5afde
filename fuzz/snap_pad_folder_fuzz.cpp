// A snapshot pad folder holding a hostile snap file and a hostile raw file: the pad lists the snap
// with what its file holds, and reopening it hands the control the raw file whole and settings
// within what the control's setters take.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "pad/snap_pad.h"

namespace {

// Answers the pad's callbacks with fixed values and aborts when the pad passes on something out of
// bounds. The checks sit in ApplySnapRecord and LoadRawBlock, so they run only if the pad calls
// those.
class CheckingControl final : public fotrix::SnapPadSite {
 public:
  explicit CheckingControl(std::size_t raw_size) : raw_size_(raw_size) {}
  int AskUser(const char*, UINT) override { return 2; }
  bool IsAcquiring() override { return false; }
  void SetPadBusy(bool) override {}
  void FillSnapRecord(fotrix::SnapSettingsRecord& record) override { record = {}; }
  // ApplySnapRecord tests against the same 898 and 278, so both places must change together.
  void GetMaxCrop(int& width, int& height) override { width = 898, height = 278; }
  bool SaveRawFile(const std::string&) override { return false; }
  void ShowAdjustPage() override {}
  void ApplySnapRecord(const fotrix::SnapSettingsRecord& r) override {
    // The two crops together must leave at least one column: 500 and 397 pass with a sum of 897,
    // while 500 and 398 reach 898 and abort.
    if (r.crop_left < 0 || r.crop_right < 0 || r.crop_left + r.crop_right >= 898) std::abort();
    if (r.crop_top < 0 || r.crop_bottom < 0 || r.crop_top + r.crop_bottom >= 278) std::abort();
    if (r.tint < -50 || r.tint > 50 || r.rotate_mode < 0 || r.rotate_mode > 4 || r.image_height < 1) std::abort();
  }
  void LoadRawBlock(std::span<const std::uint8_t> block) override {
    // The raw file was written from the input itself, so a block of any other length means bytes
    // were lost or added.
    if (block.size() != raw_size_) std::abort();
  }
  int SaveAs() override { return 1; }
  bool HasSaveFormat() override { return false; }
  std::string SaveFileType() override { return "BMP"; }
  bool SavePictureAs(const std::string&) override { return false; }

 private:
  std::size_t raw_size_;
};

void Write(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size) {
  // The temporary stream closes at the end of this statement, so the bytes are written out before
  // the pad looks.
  std::ofstream(path, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path install =
      std::filesystem::temp_directory_path() / ("snap_pad_folder_fuzz_" + std::to_string(getpid()));
  const std::filesystem::path folder = install / "snappad";
  std::filesystem::create_directories(folder);
  Write(folder / "S00000000.spd", data, size);
  Write(folder / "S0000.fud", data, size);
  {
    // This block ends the pad's life before the folder is removed, and the control, declared
    // first, outlives the pad that was given it.
    CheckingControl control(size);
    fotrix::SnapPad pad(nullptr, control, install.string() + "/");
    const auto snaps = pad.Snaps();
    if (snaps.size() != 1) std::abort();
    pad.Reopen(snaps[0].id);
  }
  std::filesystem::remove_all(folder);
  return 0;
}
