// The byte-wise XOR difference between two pictures of one size and pixel format, kept as runs
// of changed bytes: built from the two pictures, applied to the first to give the second, and
// saved and loaded as one block, so a panel stores a second background at the cost of its
// changes.
#pragma once

#include <cstdint>
#include <vector>

#include "pixvert/image.h"
#include "win/storage.h"

namespace ctlkit {

// The largest block a stream may hold; `Save` refuses a delta that would not load again.
inline constexpr std::uint32_t kMaxDeltaBlock = 5000000;
// Zero bytes that end a run; fewer stay inside it.
inline constexpr std::size_t kDeltaRunGap = 14;

class PictureDelta {
 public:
  struct Run {
    std::uint32_t offset;  // into the bits, in memory order
    std::vector<BYTE> bytes;
  };

  PictureDelta() = default;
  PictureDelta(const PictureDelta&) = delete;
  PictureDelta& operator=(const PictureDelta&) = delete;
  virtual ~PictureDelta() = default;

  // E_INVALIDARG, with the old runs kept, for pictures that differ in size or pixel format.
  HRESULT Build(IPixvertImage* first, IPixvertImage* second);
  // S_FALSE when there are no runs (the destination becomes a plain copy); E_INVALIDARG for
  // pictures that do not match the delta; E_FAIL for runs that leave the pictures' bits.
  HRESULT Apply(IPixvertImage* source, IPixvertImage* destination) const;
  HRESULT ApplyToBits(const SNorvBitMap* source, const SNorvBitMap* destination) const;
  // E_FAIL for a delta without runs.
  HRESULT Save(IStream* stream) const;
  // A damaged block leaves the delta empty and answers E_FAIL.
  HRESULT Load(IStream* stream);

  const std::vector<Run>& runs() const { return runs_; }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  DWORD pixel_format() const { return pixel_format_; }

 private:
  HRESULT BuildFromBits(const SNorvBitMap& first, const SNorvBitMap& second);
  bool Matches(const SNorvBitMap* map) const;

  std::vector<Run> runs_;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  DWORD pixel_format_ = 1;
};

}  // namespace ctlkit
