/*
 * Holds the memory of one raw frame and reshapes it as the snap mode changes. Create and Fit size
 * the slot tables, BeginAcquisition readies the stream buffer and flags, and the processor reads
 * the lines later. The blocks own the bytes while the slot tables only point into them, so both
 * must be replaced together.
 */
#include "frame/raw_frame.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "process/frame_processor.h"

namespace fotrixp {

std::unique_ptr<FotrixRawFrame> FotrixRawFrame::Create(int snap_mode) {
  std::unique_ptr<FotrixRawFrame> store(new (std::nothrow) FotrixRawFrame);
  if (!store || !store->Fit(snap_mode)) return nullptr;
  return store;
}

FotrixRawFrame::~FotrixRawFrame() = default;

FrameProcessor& FotrixRawFrame::processor() {
  // Made at first use and kept through Reset and Fit.
  if (!processor_) processor_ = std::make_unique<FrameProcessor>();
  return *processor_;
}

bool FotrixRawFrame::MakeSlots(int count, std::vector<std::unique_ptr<BYTE[]>>& blocks, std::vector<BYTE*>& slots) {
  blocks.clear();
  slots.clear();
  for (int first = 0; first < count; first += kSlotsPerBlock) {
    // The last block may be short: 280 lines make 17 blocks of 16 and one of 8.
    const int in_block = std::min(kSlotsPerBlock, count - first);
    std::unique_ptr<BYTE[]> block(new (std::nothrow) BYTE[std::size_t(in_block) * kSlotBytes]());
    if (!block) {
      blocks.clear();
      slots.clear();
      return false;
    }
    for (int i = 0; i < in_block; ++i) slots.push_back(block.get() + std::size_t(i) * kSlotBytes);
    blocks.push_back(std::move(block));
  }
  return true;
}

bool FotrixRawFrame::Fit(int snap_mode) {
  const int lines = RawLinesOfMode(snap_mode);
  const bool want_c = snap_mode == 3;
  // Modes 0 and 1 share a shape, so switching between them keeps the lines. Modes 2 and 3 both
  // have 560 lines but differ in plane C, so the store is rebuilt.
  if (lines != line_count() || want_c != has_plane_c()) {
    std::vector<std::unique_ptr<BYTE[]>> blocks, c_blocks;
    std::vector<BYTE*> slots, c_slots;
    // The new tables are built aside, so a failure leaves the old shape and mode in place, with
    // the lines zeroed.
    if (!MakeSlots(lines, blocks, slots) || (want_c && !MakeSlots(lines, c_blocks, c_slots))) {
      Reset();
      return false;
    }
    blocks_ = std::move(blocks);
    slots_ = std::move(slots);
    c_blocks_ = std::move(c_blocks);
    c_slots_ = std::move(c_slots);
    Reset();
  }
  snap_mode_ = snap_mode;
  return true;
}

void FotrixRawFrame::Reset() {
  for (BYTE* slot : slots_) std::memset(slot, 0, kSlotBytes);
  for (BYTE* slot : c_slots_) std::memset(slot, 0, kSlotBytes);
  complete = false;
  level_median = level_high = level_low = 0;
  passes = 0;
}

bool FotrixRawFrame::BeginAcquisition(bool camera, bool colour, bool negative_flag) {
  if (!stream_buffer) stream_buffer.reset(new (std::nothrow) BYTE[kStreamBufferBytes]);
  if (!stream_buffer) return false;
  // Taken from the fitted mode, so Fit has to come first.
  moving = snap_mode_ == 0;
  camera_source = camera;
  colour_source = colour;
  negative = negative_flag;
  return true;
}

}  // namespace fotrixp
