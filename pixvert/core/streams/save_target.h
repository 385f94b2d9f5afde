// The file a save writes. A stream that writes under a temporary name answers
// IPixvertStreamDiscard, so that a save which fails or is stopped throws its bytes away and the
// file it was to replace stays as it was; only a completed save puts the new file in place.
#pragma once

#include <cstdint>
#include <span>

#include "pixvert/stream.h"

namespace pixvert {

// Answered by streams that can drop what was written since Open instead of keeping it.
struct IPixvertStreamDiscard : IUnknown {
  // Closes the stream without putting what was written in place.
  virtual HRESULT Discard() = 0;
};
inline constexpr IID IID_IPixvertStreamDiscard = {
    0x5C1D0B7Au, 0x2E4F, 0x4B8C, {0x9A, 0x51, 0x3D, 0x60, 0x7E, 0x12, 0xC4, 0x8F}};

// Closes `stream` without keeping what a save wrote when the stream can drop it; else closes it.
void discard_stream(IPixvertStream* stream);

// Opens the stream for writing; unless commit() is reached, every way out discards the bytes.
class SaveTarget {
 public:
  explicit SaveTarget(IPixvertStream* stream) : stream_(stream) {}
  ~SaveTarget() {
    if (open_) discard_stream(stream_);
  }
  SaveTarget(const SaveTarget&) = delete;
  SaveTarget& operator=(const SaveTarget&) = delete;

  // The open's result; E_FAIL when the stream reports itself closed after opening.
  HRESULT open(const char* name);
  // Writes all of `bytes`; E_FAIL when the write fails or stops short.
  HRESULT write(std::span<const std::uint8_t> bytes);
  // Closes the stream, which puts the file in place; the close's result.
  HRESULT commit();

 private:
  IPixvertStream* stream_;
  bool open_ = false;
};

}  // namespace pixvert
