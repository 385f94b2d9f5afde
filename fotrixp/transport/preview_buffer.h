// The preview frame the transport fills: the device's preview DIB, locked while attached, with a
// 37,076-byte scratch block for the colour preview's raw samples while a 24-bit DIB is attached,
// the negative flag, and the retry level (0..6) that the grey preview's field timing follows.
#pragma once

#include <memory>

#include "win/bitmap.h"
#include "win/types.h"

namespace fotrixp {

class FotrixPreviewBuffer {
 public:
  static constexpr std::size_t kScratchBytes = 37076;
  static constexpr WORD kMostLevel = 6;

  FotrixPreviewBuffer() = default;
  ~FotrixPreviewBuffer() { Attach(nullptr); }
  FotrixPreviewBuffer(const FotrixPreviewBuffer&) = delete;
  FotrixPreviewBuffer& operator=(const FotrixPreviewBuffer&) = delete;

  // Lets go of the DIB attached before and locks `dib` (null: none). True when one is attached.
  bool Attach(HGLOBAL dib);
  BITMAPINFOHEADER* Header() const { return header_; }
  RGBQUAD* ColorTable() const;
  BYTE* Bits() const;
  BYTE* Scratch() const { return scratch_.get(); }
  int BitCount() const { return header_ ? header_->biBitCount : 0; }

  void SetNegative(bool negative) { negative_ = negative; }
  bool IsNegative() const { return negative_; }
  void SetLevel(WORD level) { level_ = level > kMostLevel ? kMostLevel : level; }
  WORD GetLevel() const { return level_; }

 private:
  HGLOBAL dib_ = nullptr;
  BITMAPINFOHEADER* header_ = nullptr;
  std::unique_ptr<BYTE[]> scratch_;
  bool negative_ = false;
  WORD level_ = 0;
};

// The grey preview's palette: entries from `low` (black) to `high` (white), or the reverse for
// a negative, clamped to 0..255.
void SetGreyRamp(RGBQUAD* table, bool negative, int low, int high);

}  // namespace fotrixp
