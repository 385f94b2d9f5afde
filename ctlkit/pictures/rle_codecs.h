// The library's two run-length schemes for the pictures controls carry.
//
// Bytes (24-bit pixel blocks, rows padded to four bytes): a control byte c below 128 repeats the
// next byte c + 2 times; c of 128 or more copies the next (c & 127) + 1 bytes.
//
// Alpha (32-bit pixels, alpha in the top byte): c below 128 is a run of c + 2 pixels sharing
// one alpha byte, which follows; c of 128 or more is a literal of (c & 127) + 1 pixels whose
// alpha bytes follow. Then come blue, green and red for every pixel of the record whose alpha
// is not 0. Runs are formed on alpha alone; transparent pixels store no colour.
//
// Every input is untrusted: decoders stop at the end of the input or of the output, and
// nothing is ever read or written outside the spans given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/types.h"

namespace ctlkit {

// The widest and tallest picture the codecs accept; sizes come from files.
inline constexpr long kMaxRlePictureSide = 32768;

// Bytes per row of a 24-bit block as bitmaps store it; 0 for widths no picture can have.
std::size_t Stride24(long width);

// Encoders answer the bytes written, or 0 when the input is not the size given or the encoding
// does not fit in `out` (a partial encoding would decode as a different picture).
std::size_t RleEncodeBytes(std::span<BYTE> out, std::span<const BYTE> block, long width, long height);
// Any byte string, whole.
std::size_t RleEncodeByteString(std::span<BYTE> out, std::span<const BYTE> bytes);
std::size_t RleEncodeAlpha(std::span<BYTE> out, std::span<const DWORD> pixels, long width, long height);

// Decoders answer the units written; a complete picture writes all of `out`.
std::size_t RleDecodeBytes(std::span<BYTE> out, std::span<const BYTE> in);
std::size_t RleDecodeAlpha(std::span<DWORD> out, std::span<const BYTE> in);

// A 24-bit destination: rows of Stride24(width) bytes, height rows, in memory order.
struct Bits24 {
  std::span<BYTE> bits;
  long width;
  long height;
};

// An alpha-encoded picture of width x height pixels.
struct AlphaPicture {
  std::span<const BYTE> data;
  long width;
  long height;
};

// Blends the rectangle (sx, sy, width, height) of `source` onto `target` at (dx, dy), clipped to
// both pictures. False when nothing was drawn (empty rectangle, or a target smaller than its size).
bool RleDrawAlpha(const Bits24& target, long dx, long dy, long sx, long sy, long width, long height,
                  const AlphaPicture& source);

}  // namespace ctlkit
