// The file layer of the studio renderer's still files: a 6-byte file header (version 5 and a
// frame count), then frames one after the other, each a 32-byte frame header, a palette and
// its pixel data. The reader finds frames by walking their sizes (remembered per file), decodes
// one into a picture, and builds the bytes of a file with one frame written new, replaced or
// appended. Numbers are big-endian.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "pixvert/image.h"
#include "pixvert/stream.h"

namespace pixvert {

inline constexpr std::uint16_t kEimVersion = 5;
inline constexpr std::size_t kEimFileHeaderSize = 6;
inline constexpr std::size_t kEimFrameHeaderSize = 32;

struct EimRect {
  std::int16_t top, left, bottom, right;
};

struct EimFrameHeader {
  std::uint32_t frameValue;
  EimRect frameRect;
  std::uint8_t colourBits;
  std::uint8_t reserved;
  EimRect pictureRect;
  std::uint8_t compression;  // 0 plain, 1 run-length
  std::uint8_t alphaBits;    // 0 or 8
  std::uint32_t dataSize;
  std::uint16_t paletteEntries;
  std::uint16_t reserved2;

  std::int32_t width() const { return pictureRect.right - pictureRect.left; }
  std::int32_t height() const { return pictureRect.bottom - pictureRect.top; }
  int bits_per_pixel() const { return colourBits + alphaBits; }
  // Bytes of the whole frame: header, palette and data.
  std::uint64_t frame_bytes() const {
    return kEimFrameHeaderSize + 3ull * paletteEntries + dataSize;
  }
};
static_assert(4 + 8 + 1 + 1 + 8 + 1 + 1 + 4 + 2 + 2 == kEimFrameHeaderSize);

EimFrameHeader eim_frame_header_from_bytes(std::span<const std::uint8_t, kEimFrameHeaderSize> bytes);
std::array<std::uint8_t, kEimFrameHeaderSize> eim_frame_header_bytes(const EimFrameHeader& header);

// The picture format of a frame of `bitsPerPixel` bits: PF_RGBA32 for 32, PF_RGB24 for 1, 2, 4,
// 8, 16 and 24, 0 for others.
DWORD eim_pixel_format(int bitsPerPixel);

// A row of pixels (3 bytes red, green, blue or 4 bytes alpha, red, green, blue) run-length
// coded: runs of equal pixels as n - 1 and the pixel (at most 127), other pixels as n + 127
// and the pixels (at most 128).
void eim_encode_row(std::span<const std::uint8_t> pixels, std::size_t pixelBytes, std::vector<std::uint8_t>& out);

class EimReader {
 public:
  // The stream is the translator's; the reader does not hold a reference of its own.
  void SetStream(IPixvertStream* stream) { stream_ = stream; }
  // A name other than the last forgets the frame sizes known.
  void SetFileName(const char* name);
  // Forgets the frame sizes known, as after the file was written.
  void Forget() {
    fileName_.clear();
    frameBytes_.clear();
  }

  // With the stream open: the version (E_FAIL unless 5) and the frame count.
  HRESULT ReadHeader();
  // Positions the stream at the start of frame `index` (E_INVALIDARG past the frame count).
  HRESULT SeekFrame(std::uint32_t index);
  // Seeks to frame `index` and reads its header into current().
  HRESULT ReadFrame(std::uint32_t index);
  // Reads the current frame's palette and data and decodes them into `bitmap`, whose size and
  // format are the frame's; E_NOTIMPL for a frame no decoder reads, E_FAIL for data that is
  // not used up exactly.
  HRESULT Decode(SNorvBitMap* bitmap);

  std::uint32_t frame_count() const { return frameCount_; }
  const EimFrameHeader& current() const { return current_; }
  // The first colour of the palette read last, if one was.
  bool have_palette() const { return havePalette_; }
  const std::array<std::uint8_t, 3>& first_colour() const { return firstColour_; }

 private:
  HRESULT walk_to(std::uint32_t index, std::uint64_t* offset);

  IPixvertStream* stream_ = nullptr;
  std::string fileName_;
  std::uint16_t version_ = 0;
  std::uint32_t frameCount_ = 0;
  EimFrameHeader current_{};
  std::vector<std::uint64_t> frameBytes_;  // of the frames walked so far in this file
  bool havePalette_ = false;
  std::array<std::uint8_t, 3> firstColour_{};
};

// The frame's bytes (header, one-entry palette, data) for a 24-bit (PF_RGB24) or 32-bit
// (PF_RGBA32) picture, coded plainly (0) or run-length (1). `row` is told of every row and
// answers false to stop (then E_ABORT). E_INVALIDARG for another format, E_FAIL for another
// compression.
HRESULT eim_encode_frame(const SNorvBitMap& bitmap, int compression, std::array<std::uint8_t, 3> paletteColour,
                         bool (*row)(void* context, long done), void* context, std::vector<std::uint8_t>* frame);

// A whole file with `frame` put at `index` of the file `existing` (empty: no file, or not one
// of this format): written new, in place of frame `index` (keeping the others, the file as
// long as its frames), or appended. E_INVALIDARG for an index past the frame count, E_FAIL for
// a file whose frames do not fit in it.
HRESULT eim_file_with_frame(std::span<const std::uint8_t> existing, std::uint32_t index,
                            std::span<const std::uint8_t> frame, std::vector<std::uint8_t>* file);

}  // namespace pixvert
