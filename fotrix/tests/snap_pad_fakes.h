// A stand-in for the control that a snapshot pad talks to in tests and checks: it answers
// questions as told, writes raw files, and keeps what the pad hands it.
#pragma once

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "files/whole_file.h"
#include "pad/snap_pad.h"

namespace fotrix::test {

// Plays the pad's host in memory, so that tests can steer the pad and look at what it did. Answers
// and save results come from queues filled beforehand, and what the pad passes in is appended to
// public vectors. The raw frame alone is written to disk, because the pad reads that file again
// when a snap is reopened.
constexpr int kYes = 6;
// Three different values, so swapped colour channels show up in a thumbnail.
constexpr std::uint8_t kBlue = 0x10, kGreen = 0x80, kRed = 0xF0;

// A 24-bit picture as the control hands it over: a 40-byte header and padded rows of one colour.
inline std::vector<std::uint8_t> Picture(int width, int height, std::uint8_t blue = kBlue, std::uint8_t green = kGreen,
                                         std::uint8_t red = kRed) {
  // Rows are rounded up to a multiple of four bytes: a width of 3 needs 9 and takes 12, while 640
  // needs 1920 and takes just that.
  const std::size_t stride = (std::size_t(width) * 3 + 3) & ~std::size_t{3};
  std::vector<std::uint8_t> dib(40 + stride * std::size_t(height), 0);
  // Sets the header's size, width and height. Its other 28 bytes stay zero, the bit count among
  // them.
  const std::int32_t header[] = {40, width, height};
  std::memcpy(dib.data(), header, sizeof header);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      std::uint8_t* pixel = dib.data() + 40 + std::size_t(y) * stride + std::size_t(x) * 3;
      pixel[0] = blue, pixel[1] = green, pixel[2] = red;
    }
  return dib;
}

class FakeControl final : public SnapPadSite {
 public:
  int AskUser(const char* text, UINT style) override {
    questions.emplace_back(text);
    styles.push_back(style);
    // With no answer queued the user agrees, so a test only queues the answers that differ from
    // yes or that it wants to name.
    if (answers.empty()) return kYes;
    const int answer = answers.front();
    answers.pop_front();
    return answer;
  }
  bool IsAcquiring() override { return acquiring; }
  void SetPadBusy(bool busy) override { busy_changes.push_back(busy); }
  void FillSnapRecord(SnapSettingsRecord& record) override {
    // Clears what the caller's record held, so fields not set below reach the snap file as zero.
    record = SnapSettingsRecord{};
    record.brightness = 7;
    record.image_width = 640;
    record.image_height = 480;
    record.image_bit_depth = 24;
    record.process_filter = 1;
    record.crop_left = 12;
    record.handle1_x = 4, record.handle1_y = 82, record.handle2_x = 204, record.handle2_y = 82;
  }
  void GetMaxCrop(int& width, int& height) override { width = 640, height = 480; }
  bool SaveRawFile(const std::string& path) override {
    raw_files.push_back(path);
    // The number is taken after the push, so the first file holds "raw frame 1". Tests recognise a
    // reopened frame by this text.
    return WriteFileReplacing(path, "raw frame " + std::to_string(raw_files.size()));
  }
  void ShowAdjustPage() override { ++adjust_pages; }
  void ApplySnapRecord(const SnapSettingsRecord& record) override { applied.push_back(record); }
  // Copies the bytes, because the span only refers to memory of the caller.
  void LoadRawBlock(std::span<const std::uint8_t> block) override { loaded.emplace_back(block.begin(), block.end()); }
  int SaveAs() override {
    ++save_as_calls;
    // 0 stands for a picture that was saved, so a run without queued results goes on without
    // questions.
    if (save_as_results.empty()) return 0;
    const int result = save_as_results.front();
    save_as_results.pop_front();
    return result;
  }
  bool HasSaveFormat() override { return true; }
  std::string SaveFileType() override { return "BMP"; }
  bool SavePictureAs(const std::string& name) override {
    quick_saves.push_back(name);
    return true;
  }

  std::deque<int> answers;
  std::deque<int> save_as_results;
  std::vector<std::string> questions;
  std::vector<UINT> styles;
  std::vector<bool> busy_changes;
  std::vector<std::string> raw_files;
  std::vector<SnapSettingsRecord> applied;
  std::vector<std::string> loaded;
  std::vector<std::string> quick_saves;
  int adjust_pages = 0;
  int save_as_calls = 0;
  bool acquiring = false;
};

}  // namespace fotrix::test
