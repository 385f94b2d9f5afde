// The records of an image book file and the one routine per record that reads or writes it.
// Every record is a tag-flag record: a 32-bit flags word, then, in the order of the bits, only
// the fields whose bit is set (little-endian); a field that is absent keeps its default.
#pragma once

#include <cstdint>
#include <vector>

#include "zxr/image_book.h"

namespace zxr::book {

inline constexpr char kSignature[16] = {'I', 'M', 'G', 'B', 'O', 'O', 'K', '_', 'I', 'M', 'G', 'B', 'O', 'O', 'K', '_'};
inline constexpr std::uint32_t kHeaderSize = 20;
inline constexpr std::uint32_t kFirstPageOffset = 24;

struct BookRecord {
  std::uint32_t flags = 0;
  std::uint32_t firstPage = kFirstPageOffset;  // 0x01
  std::uint32_t info = 0;                      // 0x02
  std::uint32_t unused = 0;                    // 0x04
};

struct BookInfoRecord {
  std::uint32_t flags = 0;
  std::uint32_t pageCount = 1;  // 0x01
  std::uint16_t format = 0;     // 0x02
  std::uint32_t width = 0;      // 0x04
  std::uint32_t height = 0;     // 0x08
};

// Codec 8: 8 x 8 blocks, a class byte, two 7-bit chroma bytes and 8 rows of luma codes each.
struct BlockCodedPage {
  std::uint32_t flags = 0;
  std::uint16_t width = 0;   // 0x02, a multiple of 8
  std::uint16_t height = 0;  // 0x04, a multiple of 8
  std::vector<std::uint8_t> classes;  // 0x08, 16-bit length
  std::vector<std::uint8_t> chroma;   // 0x10, 16-bit length
  std::vector<std::uint8_t> luma;     // 0x20, 32-bit length
};

// Codec 9: a change mask of one bit a pixel and three signed delta bytes per changed pixel.
struct DeltaPage {
  std::uint32_t flags = 0;
  std::uint16_t width = 0;   // 0x02
  std::uint16_t height = 0;  // 0x04
  std::vector<std::uint8_t> mask;    // 0x08, 32-bit length
  std::vector<std::uint8_t> deltas;  // 0x10, 32-bit length
};

struct PageRecord {
  std::uint32_t flags = 0;
  std::uint16_t width = 640;   // 0x01
  std::uint16_t height = 480;  // 0x02
  std::uint32_t codec = 0;     // 0x08: 8 or 9
  BlockCodedPage blocks;       // 0x10 with codec 8
  DeltaPage deltas;            // 0x10 with codec 9
};

// Moves records between memory and a book's file routines, in one direction, counting bytes.
class Transfer {
 public:
  enum class Direction { read, write };
  Transfer(IImageBookFile& file, Direction direction) : file_(file), direction_(direction) {}

  bool reading() const { return direction_ == Direction::read; }
  // A fixed-width field; false when the file gives or takes fewer bytes.
  template <class T>
  bool field(T& value) {
    return raw(&value, sizeof value);
  }
  // Variable data of a known length. Reading grows the data as it arrives, so a length that
  // the file cannot back fails at the short read without a large allocation first.
  bool data(std::vector<std::uint8_t>& bytes, std::uint32_t length);
  // Passes over data without reading it (skipping through a book).
  bool skip(std::uint32_t length);
  std::uint64_t bytes() const { return bytes_; }

 private:
  bool raw(void* p, std::uint32_t size);

  IImageBookFile& file_;
  Direction direction_;
  std::uint64_t bytes_ = 0;
};

bool transfer(Transfer& t, BookRecord& r);
bool transfer(Transfer& t, BookInfoRecord& r);
// With `headersOnly`, variable data is skipped rather than read (the record's size still
// comes out right).
bool transfer(Transfer& t, PageRecord& r, bool headersOnly = false);

}  // namespace zxr::book
