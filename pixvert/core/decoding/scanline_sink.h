// Scanline sinks: they take the pixels a frame decoder hands them (runs, literal stretches or
// a whole uncompressed picture) and write blue-green-red rows into a picture, from its top
// line (the last memory row of a bottom-up picture) downwards. Pixels that arrive after the
// last row are dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "win/types.h"

namespace pixvert {

class ScanlineSink {
 public:
  ScanlineSink() = default;
  ScanlineSink(const ScanlineSink&) = delete;
  ScanlineSink& operator=(const ScanlineSink&) = delete;
  virtual ~ScanlineSink() = default;

  // Destination setup, done by the reader before decoding. `bits` holds `height` rows of
  // row_bytes() each.
  void SetDestination(void* bits, long width, long height);
  // The source depth; false for a depth this sink does not read.
  virtual bool SetDepth(int depth);
  // The colour table: 3 bytes an entry, red, green, blue. Indices past its end give black.
  void SetPalette(std::span<const std::uint8_t> rgbEntries) { palette_ = rgbEntries; }

  // Bytes from one destination row to the next.
  virtual std::size_t row_bytes() const { return 0; }

  // Rows left = height; go to the first (top) row.
  virtual void Begin();
  // `count` copies of the source unit at the start of `unit`.
  virtual void WriteRun(std::uint32_t count, std::span<const std::uint8_t> unit);
  // `count` successive source units; never reads past the end of `units`.
  virtual void WriteLiteral(std::uint32_t count, std::span<const std::uint8_t> units);
  // The whole uncompressed picture; never reads past `size` bytes.
  virtual void WriteImage(std::span<const std::uint8_t> rows);

  int depth() const { return depth_; }
  // True once the last row is full.
  bool full() const { return full_; }

 protected:
  // Moves to the next row down; marks the sink full after the bottom row.
  void next_row();
  // Room for one more pixel in the current row (moving to the next row when this one is
  // used up); false when the picture is full.
  bool room();
  // Called after a pixel was written.
  void advance(std::size_t bytes) {
    row_ += bytes;
    --pixelsLeft_;
  }

  std::uint8_t* bits_ = nullptr;
  std::uint8_t* row_ = nullptr;
  long pixelsLeft_ = 0;
  long rowsLeft_ = 0;
  long width_ = 0;
  long height_ = 0;
  int depth_ = 0;
  bool full_ = true;
  std::span<const std::uint8_t> palette_;
};

// 3-byte pixels from sources of 1, 2, 4, 8, 16 or 24 bits; rows padded to 4 bytes.
class RgbScanlineSink final : public ScanlineSink {
 public:
  RgbScanlineSink() { depth_ = 24; }
  bool SetDepth(int depth) override;
  std::size_t row_bytes() const override;
  void WriteRun(std::uint32_t count, std::span<const std::uint8_t> unit) override;
  void WriteLiteral(std::uint32_t count, std::span<const std::uint8_t> units) override;
  void WriteImage(std::span<const std::uint8_t> rows) override;

 private:
  int pixels_per_byte() const { return depth_ < 8 ? 8 / depth_ : 0; }
  // Bytes of one source unit: one byte of packed pixels, else one pixel.
  std::size_t unit_bytes() const { return depth_ <= 8 ? 1 : static_cast<std::size_t>(depth_ / 8); }
  // The pixels of one packed byte, high bits first; stops at the end of the row.
  void put_packed(std::uint8_t byte);
  void put_pixel(const std::uint8_t* source);
  void put_rgb(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
  void put_index(unsigned index);
};

// 4-byte source pixels (key, red, green, blue) into 3-byte rows (depth 24) or 4-byte rows of
// blue, green, red, key (depth 32).
class ArgbScanlineSink final : public ScanlineSink {
 public:
  ArgbScanlineSink() { depth_ = 32; }
  bool SetDepth(int depth) override;
  std::size_t row_bytes() const override;
  void WriteRun(std::uint32_t count, std::span<const std::uint8_t> unit) override;
  void WriteLiteral(std::uint32_t count, std::span<const std::uint8_t> units) override;
  void WriteImage(std::span<const std::uint8_t> rows) override;

 private:
  void put_pixel(const std::uint8_t* source);
};

}  // namespace pixvert
