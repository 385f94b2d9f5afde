/*
 * Reads and writes the records of a book with one set of routines, the direction coming from the
 * Transfer. A record starts with its flags word, and only fields whose bit is set follow, in the
 * order the code names them. On reading, the flags are filled in before they are tested, so the
 * file decides what comes next. The first step that fails ends the record with false, and what was
 * moved until then stays.
 */
#include "zxr/book_records.h"

#include <algorithm>
#include <bit>
#include <limits>

namespace zxr::book {

static_assert(std::endian::native == std::endian::little, "fields are moved as they lie in memory");

namespace {

// Each mask is the sum of the bits its record tests: pages use 0x01, 0x02, 0x08 and 0x10, which
// makes 0x1B, so a page with 0x04 is refused.
constexpr std::uint32_t kBookFlags = 0x07, kInfoFlags = 0x0F, kPageFlags = 0x1B;
constexpr std::uint32_t kBlockFlags = 0x3E, kDeltaFlags = 0x1E;
constexpr std::uint32_t kChunk = 64 * 1024;

// Reads the flags word, refusing bits without a known field (their size is unknown, so the
// rest of the record could not be found).
bool flags(Transfer& t, std::uint32_t& value, std::uint32_t known) {
  return t.field(value) && (value & ~known) == 0;
}

template <class Length>
bool sized(Transfer& t, std::vector<std::uint8_t>& bytes, bool headersOnly) {
  Length length = static_cast<Length>(bytes.size());
  // Stops before the length is written: 70000 bytes under a 16-bit length would be stored as 4464.
  if (!t.reading() && bytes.size() > std::numeric_limits<Length>::max()) return false;
  if (!t.field(length)) return false;
  return headersOnly && t.reading() ? t.skip(length) : t.data(bytes, length);
}

bool transfer(Transfer& t, BlockCodedPage& b, bool headersOnly) {
  if (!flags(t, b.flags, kBlockFlags)) return false;
  return (!(b.flags & 0x02) || t.field(b.width)) && (!(b.flags & 0x04) || t.field(b.height)) &&
         (!(b.flags & 0x08) || sized<std::uint16_t>(t, b.classes, headersOnly)) &&
         (!(b.flags & 0x10) || sized<std::uint16_t>(t, b.chroma, headersOnly)) &&
         (!(b.flags & 0x20) || sized<std::uint32_t>(t, b.luma, headersOnly));
}

bool transfer(Transfer& t, DeltaPage& d, bool headersOnly) {
  if (!flags(t, d.flags, kDeltaFlags)) return false;
  return (!(d.flags & 0x02) || t.field(d.width)) && (!(d.flags & 0x04) || t.field(d.height)) &&
         (!(d.flags & 0x08) || sized<std::uint32_t>(t, d.mask, headersOnly)) &&
         (!(d.flags & 0x10) || sized<std::uint32_t>(t, d.deltas, headersOnly));
}

}  // namespace

bool Transfer::raw(void* p, std::uint32_t size) {
  const LONG n = reading() ? file_.Read(p, static_cast<LONG>(size)) : file_.Write(p, static_cast<LONG>(size));
  if (n != static_cast<LONG>(size)) return false;
  bytes_ += size;
  return true;
}

bool Transfer::data(std::vector<std::uint8_t>& bytes, std::uint32_t length) {
  if (!reading()) return raw(bytes.data(), length);
  bytes.clear();
  // The buffer grows one piece ahead of the bytes really read, so a false length fails at the end
  // of the file before its full size is allocated. A length of 150000 is read as 65536, 65536 and
  // 18928.
  while (bytes.size() < length) {
    const std::size_t start = bytes.size();
    const std::uint32_t piece = std::min<std::uint32_t>(kChunk, length - static_cast<std::uint32_t>(start));
    bytes.resize(start + piece);
    if (!raw(bytes.data() + start, piece)) return false;
  }
  return true;
}

bool Transfer::skip(std::uint32_t length) {
  if (file_.Seek(static_cast<LONG>(length), 1) < 0) return false;
  bytes_ += length;
  return true;
}

bool transfer(Transfer& t, BookRecord& r) {
  if (!flags(t, r.flags, kBookFlags)) return false;
  return (!(r.flags & 0x01) || t.field(r.firstPage)) && (!(r.flags & 0x02) || t.field(r.info)) &&
         (!(r.flags & 0x04) || t.field(r.unused));
}

bool transfer(Transfer& t, BookInfoRecord& r) {
  if (!flags(t, r.flags, kInfoFlags)) return false;
  return (!(r.flags & 0x01) || t.field(r.pageCount)) && (!(r.flags & 0x02) || t.field(r.format)) &&
         (!(r.flags & 0x04) || t.field(r.width)) && (!(r.flags & 0x08) || t.field(r.height));
}

bool transfer(Transfer& t, PageRecord& r, bool headersOnly) {
  if (!flags(t, r.flags, kPageFlags)) return false;
  if ((r.flags & 0x01) && !t.field(r.width)) return false;
  if ((r.flags & 0x02) && !t.field(r.height)) return false;
  if ((r.flags & 0x08) && !t.field(r.codec)) return false;
  if (!(r.flags & 0x10)) return true;
  // Without bit 0x08 the codec is the one the record already held, and it still chooses the body.
  if (r.codec == 8) return transfer(t, r.blocks, headersOnly);
  if (r.codec == 9) return transfer(t, r.deltas, headersOnly);
  return false;  // a body of an unknown codec cannot be measured
}

}  // namespace zxr::book
