// The cut-out list's record form. A record is read whole into memory only after its total has
// been checked against the limit and against what the stream still holds, and it is taken apart
// within those bytes: every count and size must fit in the record.
#include <array>
#include <new>
#include <optional>

#include "ctlkit/rect_list.h"
#include "streams/stream_io.h"

namespace ctlkit {
namespace {

// Four words: entry count, width, height and a reserved zero. The total in front of them is not
// included, neither here nor in its own value.
constexpr std::uint32_t kHeaderBytes = 16;
// The four edges that precede an entry's pixels; they count towards the entry's stored size.
constexpr std::uint32_t kRectBytes = 16;

void Put32(std::vector<BYTE>& out, std::uint32_t value) {
  const auto bytes = LittleEndian32(value);
  out.insert(out.end(), bytes.begin(), bytes.end());
}

// The bytes left between the stream's position and its end; none when it cannot tell.
std::optional<std::uint64_t> BytesLeft(IStream* stream) {
  // A zero move from the current position reports where the stream stands. The position is put
  // back afterwards because Load goes on reading from it.
  ULARGE_INTEGER here{}, end{};
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_CUR, &here))) return std::nullopt;
  if (FAILED(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_END, &end))) return std::nullopt;
  LARGE_INTEGER back{};
  back.QuadPart = LONGLONG(here.QuadPart);
  if (FAILED(stream->Seek(back, STREAM_SEEK_SET, nullptr))) return std::nullopt;
  // A position beyond the end counts as nothing left instead of wrapping to a huge number.
  return end.QuadPart >= here.QuadPart ? end.QuadPart - here.QuadPart : 0;
}

// Reads the record's parts in order, never past its end.
class RecordReader {
 public:
  // Keeps a reference, so the vector must outlive the reader and must not be resized while it is
  // in use.
  explicit RecordReader(const std::vector<BYTE>& bytes) : bytes_(bytes) {}
  bool Word(std::uint32_t* value) {
    // `offset_` only advances after a check like this one, so it never exceeds the size and the
    // subtraction cannot wrap. On failure neither the offset nor `*value` changes.
    if (bytes_.size() - offset_ < 4) return false;
    *value = FromLittleEndian32(bytes_.data() + offset_);
    offset_ += 4;
    return true;
  }
  // The pointer leads into the record's own bytes; null means fewer than `count` are left, and
  // nothing is consumed.
  const BYTE* Take(std::size_t count) {
    if (bytes_.size() - offset_ < count) return nullptr;
    const BYTE* at = bytes_.data() + offset_;
    offset_ += count;
    return at;
  }
  std::size_t left() const { return bytes_.size() - offset_; }

 private:
  const std::vector<BYTE>& bytes_;
  std::size_t offset_ = 0;
};

std::int32_t Signed(const BYTE* bytes) { return std::int32_t(FromLittleEndian32(bytes)); }

// One entry's data: its rectangle inside the background's area, then exactly its pixels.
bool ReadEntry(const BYTE* data, std::uint32_t size, LONG width, LONG height, RectList::Entry* entry) {
  // Has to come first, as the edges are read from `data` without further checks.
  if (size < kRectBytes) return false;
  const RECT r{Signed(data), Signed(data + 4), Signed(data + 8), Signed(data + 12)};
  // Right and bottom are exclusive, so they may equal the width and height. Empty rectangles are
  // refused, which also makes both differences below positive.
  if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom || r.right > width || r.bottom > height)
    return false;
  // Cannot overflow: each side is below 2^31, so the product stays under 3 * 2^62.
  const std::uint64_t pixel_bytes = std::uint64_t(r.right - r.left) * std::uint64_t(r.bottom - r.top) * 3;
  // A rectangle of 2 x 1 pixels holds 6 bytes, so its entry must be exactly 22 bytes long.
  if (pixel_bytes != size - kRectBytes) return false;
  entry->rect = r;
  entry->pixels.assign(data + kRectBytes, data + size);
  return true;
}

}  // namespace

std::uint64_t RectList::RecordSize() const {
  // The 4 is the leading total and the 8 each entry's size and kind words. One entry of 2 x 1
  // pixels makes 4 + 16 + 8 + 16 + 6 = 50 bytes, and the total written is 46.
  std::uint64_t total = 4 + kHeaderBytes + 8 * std::uint64_t(entries_.size());
  for (const Entry& entry : entries_) total += kRectBytes + entry.pixels.size();
  return total;
}

HRESULT RectList::Save(IStream* stream) const {
  if (stream == nullptr) return E_INVALIDARG;
  const std::uint64_t size = RecordSize();
  if (size - 4 > kMaxRectListRecord) return E_FAIL;  // a record no reader would take back
  std::vector<BYTE> record;
  try {
    record.reserve(std::size_t(size));
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  // All sizes come next to each other after the header, then all kinds, then all entry data. Load
  // depends on this order, so a change here has to be matched there.
  Put32(record, std::uint32_t(size - 4));
  Put32(record, std::uint32_t(entries_.size()));
  Put32(record, std::uint32_t(width_));
  Put32(record, std::uint32_t(height_));
  Put32(record, 0);
  for (const Entry& entry : entries_) Put32(record, std::uint32_t(kRectBytes + entry.pixels.size()));
  for (std::size_t i = 0; i < entries_.size(); ++i) Put32(record, kRectListKindPixels);
  for (const Entry& entry : entries_) {
    for (LONG edge : {entry.rect.left, entry.rect.top, entry.rect.right, entry.rect.bottom})
      Put32(record, std::uint32_t(edge));
    record.insert(record.end(), entry.pixels.begin(), entry.pixels.end());
  }
  // The record is built in memory first, so running out of memory while reserving it leaves the
  // stream untouched.
  return WriteExact(stream, record.data(), ULONG(record.size()));
}

HRESULT RectList::Load(IStream* stream) {
  if (stream == nullptr) return E_INVALIDARG;
  std::array<BYTE, 4> total_bytes{};
  if (HRESULT hr = ReadAll(stream, total_bytes.data(), 4); FAILED(hr)) return hr;
  const std::uint32_t total = FromLittleEndian32(total_bytes.data());
  // The lower limit guarantees that the four header words are present, which is why their Word
  // calls below go unchecked.
  if (total > kMaxRectListRecord || total < kHeaderBytes) return E_FAIL;
  const std::optional<std::uint64_t> left = BytesLeft(stream);
  // Checked before the buffer is allocated, so a large total the stream cannot back claims no
  // memory.
  if (!left || *left < total) return E_FAIL;

  std::vector<BYTE> bytes;
  // Entries are collected here and not in the list itself, so a record refused halfway leaves the
  // old contents in place.
  std::vector<Entry> loaded;
  try {
    bytes.resize(total);
    if (HRESULT hr = ReadAll(stream, bytes.data(), total); FAILED(hr)) return hr;
    RecordReader record(bytes);
    std::uint32_t count = 0, width = 0, height = 0, reserved = 0;
    record.Word(&count);
    record.Word(&width);
    record.Word(&height);
    record.Word(&reserved);
    // Larger values would turn negative as LONG.
    if (width > 0x7FFFFFFF || height > 0x7FFFFFFF) return E_FAIL;
    // Each entry needs a size and a kind word. Testing this before `sizes` is allocated bounds the
    // count by the bytes at hand, and lets the Word calls in both loops go unchecked.
    if (std::uint64_t(count) * 8 > record.left()) return E_FAIL;
    std::vector<std::uint32_t> sizes(count);
    std::uint64_t data_bytes = 0;
    for (std::uint32_t& size : sizes) {
      record.Word(&size);
      // Summed in 64 bits, so sizes that wrap in 32 bits cannot appear to match.
      data_bytes += size;
    }
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t kind = 0;
      record.Word(&kind);
      if (kind != kRectListKindPixels) return E_FAIL;
    }
    // After the size and kind words only entry data may remain: no gap and no trailing bytes.
    if (data_bytes != record.left()) return E_FAIL;
    loaded.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
      const BYTE* data = record.Take(sizes[i]);
      if (data == nullptr || !ReadEntry(data, sizes[i], LONG(width), LONG(height), &loaded[i])) return E_FAIL;
    }
    // Changed only once every entry has passed; nothing after this point can fail, so size and
    // entries change together.
    width_ = LONG(width);
    height_ = LONG(height);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  entries_ = std::move(loaded);
  return S_OK;
}

}  // namespace ctlkit
