// The raw frame store: per line a 1,830-byte slot holding plane A (914 luma samples) and plane B
// (914 chroma samples), and in snap mode 3 a second table of slots for plane C; 280 lines, or 560
// in the two-field modes 2 and 3. Slots come in blocks of 16 and are reached through a table of
// pointers, so that the acquisition can store raw lines in them and reorder them without
// copying. The store keeps what the frame's header carries: levels, passes, negative, and
// whether it holds a complete frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "fotrixp/raw_frame_header.h"
#include "win/types.h"

namespace fotrixp {

class FrameProcessor;

class FotrixRawFrame {
 public:
  static constexpr int kSlotBytes = 1830;
  static constexpr int kSlotsPerBlock = 16;
  static constexpr int kStreamBufferBytes = 6144;

  // A store fitted to the snap mode; null when memory fails.
  static std::unique_ptr<FotrixRawFrame> Create(int snap_mode);
  ~FotrixRawFrame();

  // Fits the store to a snap mode: a store of another shape is made anew, empty; one of the same
  // shape keeps its lines. False when memory fails (the store is then empty).
  bool Fit(int snap_mode);
  // Empties the store for its snap mode.
  void Reset();

  int snap_mode() const { return snap_mode_; }
  int line_count() const { return int(slots_.size()); }
  bool has_plane_c() const { return !c_slots_.empty(); }
  int planes() const { return has_plane_c() ? 3 : 2; }

  BYTE* plane_a(int line) { return slots_[std::size_t(line)]; }
  BYTE* plane_b(int line) { return slots_[std::size_t(line)] + kFotrixLineLength; }
  BYTE* plane_c(int line) { return c_slots_[std::size_t(line)]; }
  const BYTE* plane_a(int line) const { return slots_[std::size_t(line)]; }
  const BYTE* plane_b(int line) const { return slots_[std::size_t(line)] + kFotrixLineLength; }
  const BYTE* plane_c(int line) const { return c_slots_[std::size_t(line)]; }
  // The slot tables themselves, for the acquisition.
  std::vector<BYTE*>& slots() { return slots_; }
  std::vector<BYTE*>& c_slots() { return c_slots_; }

  // What an acquisition starts with: the stream buffer (made once) and the device's flags.
  bool BeginAcquisition(bool camera_source, bool colour_source, bool negative);

  // Set by the worker's acquisition after it has filled the lines, while a client may be asking
  // whether there is a frame to process.
  std::atomic<bool> complete = false;
  std::int16_t level_median = 0;
  std::int16_t level_high = 0;
  std::int16_t level_low = 0;
  std::uint8_t passes = 0;
  bool negative = false;
  bool moving = false;
  bool camera_source = false;
  bool colour_source = false;
  std::unique_ptr<BYTE[]> stream_buffer;

  // What turns this store's lines into picture lines, with its tables for the last settings.
  FrameProcessor& processor();

 private:
  FotrixRawFrame() = default;
  // Slot pointers for `count` lines out of blocks of 16; false when memory fails.
  static bool MakeSlots(int count, std::vector<std::unique_ptr<BYTE[]>>& blocks, std::vector<BYTE*>& slots);

  int snap_mode_ = 0;
  std::vector<std::unique_ptr<BYTE[]>> blocks_;
  std::vector<BYTE*> slots_;
  std::vector<std::unique_ptr<BYTE[]>> c_blocks_;
  std::vector<BYTE*> c_slots_;
  std::unique_ptr<FrameProcessor> processor_;
};

// The lines of a snap mode: 560 in the two-field modes 2 and 3, else 280.
inline int RawLinesOfMode(int snap_mode) { return snap_mode >= 2 ? 560 : 280; }

}  // namespace fotrixp
