// The safety checks every translator shares, kept once here: picture sizes, declared sizes
// against what the file can hold, reads that fail when the file is short, and one bounded
// row writer under every run-length decoder. A refusal is logged with the file and the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "pixvert/stream.h"

namespace pixvert {

// Sides beyond this are taken for damage, not for pictures.
inline constexpr std::int32_t kLargestPictureSide = 65535;
// Decoded pictures beyond this are refused rather than allocated.
inline constexpr std::uint64_t kLargestPictureBytes = std::uint64_t{1} << 30;

// Writes "<file>: <reason>" to the debug log, keeps the reason as the thread's last refusal
// and returns `code`.
HRESULT refuse(HRESULT code, const char* file, const char* reasonFormat, ...)
    __attribute__((format(printf, 3, 4)));

// The reason of the thread's last refusal ("" when none since the last clear), as clients read
// it through IPixvertErrorText; cleared when a search, load or save starts.
const char* last_refusal();
void clear_refusal();
void set_refusal(const char* reason);

// A coding library's error as a refusal: "<library> <message>", the library named once even
// when its message names it too ("PNG unsigned integer out of range").
HRESULT refuse_for_library(HRESULT code, const char* file, const char* library, const char* message);

// A coding library's warning: to the debug log only, never to the terminal.
void note_library_warning(const char* file, const char* library, const char* message);

// A load that delivers what it could decode of a cut or damaged file keeps "<library>
// <message>" as the thread's last damage, which clients read through IPixvertDamageText;
// cleared with the last refusal.
void note_damage(const char* file, const char* library, const char* message);
const char* last_damage();

// Width and height positive and within the limits, and the bits of `pixelFormat` in bounds. A
// load that will convert its picture to `convertedFormat` (a known format other than
// `pixelFormat`) holds both pictures at once, and both count.
bool picture_size_acceptable(const char* file, std::int64_t width, std::int64_t height,
                             std::uint32_t pixelFormat, std::uint32_t convertedFormat = 0);

// Whether `storedBytes` of file can plausibly decode to `decodedBytes` when the format packs
// at best `bestRatio` decoded bytes into one stored byte (a 54-byte file claiming 12 GB is not).
bool declared_size_plausible(const char* file, std::uint64_t decodedBytes,
                             std::uint64_t storedBytes, std::uint64_t bestRatio);

// Reads from a stream and calls a short read a failure.
class ExactReader {
 public:
  explicit ExactReader(IPixvertStream* stream) : stream_(stream) {}
  HRESULT read(void* buffer, DWORD count);
  HRESULT read_byte(BYTE* value);
  HRESULT read_word(WORD* value);
  HRESULT read_long(DWORD* value);

 private:
  IPixvertStream* stream_;
};

// Where a decoder puts its pixels: rows of `rowBytes` useful bytes, `stride` apart. Every call
// answers false instead of writing outside the rows, so a damaged file cannot overrun them.
class BoundedRowWriter {
 public:
  BoundedRowWriter(std::span<BYTE> bits, std::size_t stride, std::size_t rowBytes, std::size_t rows);
  bool put(BYTE value) { return run(value, 1); }
  bool run(BYTE value, std::size_t count);
  bool copy(std::span<const BYTE> bytes);
  bool skip(std::size_t bytes);          // within the row
  bool next_row();                       // to the start of the next row
  bool move(std::size_t right, std::size_t down);  // a delta: stays inside the picture
  std::size_t row() const { return row_; }
  std::size_t column() const { return column_; }
  bool finished() const { return row_ >= rows_; }

 private:
  BYTE* at() const { return bits_.data() + row_ * stride_ + column_; }
  bool room(std::size_t count) const { return row_ < rows_ && count <= rowBytes_ - column_; }

  std::span<BYTE> bits_;
  std::size_t stride_, rowBytes_, rows_;
  std::size_t row_ = 0, column_ = 0;
};

}  // namespace pixvert
