/*
 * Finds the headers, frame list and index of an AVI file by walking its RIFF tree, and edits words
 * and chunk names in place. walk_avi comes first and turns the tree into absolute file offsets;
 * the functions that patch or look up take that record without walking again, so it must describe
 * the same bytes. File access goes through AviBytes, whose implementations here refuse a range
 * outside the known size, so an edit never changes the length. Work on the index goes through
 * for_each_entry, which settles what the index offsets count from before it hands entries to a
 * visitor.
 */
#include "pixvert/formats/avi/avi_chunks.h"

#include <algorithm>
#include <cstring>

#include "win/file.h"
#include "win/kernel.h"

namespace pixvert {
namespace {

// Puts the first character in the lowest byte, so the result equals what load32 gives for the same
// four bytes on a little-endian machine: "RIFF" becomes 0x46464952.
constexpr std::uint32_t tag(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// Within an entry the chunk name is read at 0, the chunk offset at 8 and the chunk size at 12.
constexpr std::uint32_t kIndexEntrySize = 16;
// Stream headers hold the type at 0 and the scale and rate words at 20 and 24.
constexpr std::uint32_t kStreamScaleAt = 20;
// The main header: the frame duration at 0, the scale and rate words at 40 and 44.
constexpr std::uint32_t kMainScaleAt = 40;

struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t size = 0;
};

// Copies instead of casting the pointer, since the address need not be aligned for a 32-bit read.
std::uint32_t load32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, 4);
  return value;
}

bool read32(const AviBytes& bytes, std::uint64_t at, std::uint32_t& value) {
  std::uint8_t raw[4];
  if (!bytes.read(at, raw)) return false;
  value = load32(raw);
  return true;
}

bool write32(AviBytes& bytes, std::uint64_t at, std::uint32_t value) {
  std::uint8_t raw[4];
  std::memcpy(raw, &value, 4);
  return bytes.write(at, raw);
}

// The chunk at `at` when it lies wholly before `end`.
std::optional<Chunk> chunk_at(const AviBytes& bytes, std::uint64_t at, std::uint64_t end) {
  Chunk chunk;
  // Fewer than eight bytes left cannot hold a chunk header, which is how the walks normally end.
  if (at + 8 > end || !read32(bytes, at, chunk.id) || !read32(bytes, at + 4, chunk.size)) return std::nullopt;
  // The size is widened before the addition, so a huge stored size cannot wrap round and pass. A
  // chunk that overruns its container is refused, not cut short, and that ends the walk.
  if (at + 8 + std::uint64_t{chunk.size} > end) return std::nullopt;
  return chunk;
}

// A data chunk that the index names, when it lies wholly inside the "movi" list: an index that
// points elsewhere (into the headers, say) never leads to an edit there.
std::optional<Chunk> movi_chunk_at(const AviBytes& bytes, const AviPlaces& places, std::uint64_t at) {
  // The first chunk of the list starts right after the four-byte "movi" identifier.
  if (!places.moviId || at < *places.moviId + 4) return std::nullopt;
  return chunk_at(bytes, at, places.moviEnd);
}

// Chunks start on even offsets relative to their container, and the pad byte is not part of the
// stored size. From 100, a size of 5 and a size of 6 both lead to 114. Each step advances by at
// least 8, so the walks end.
std::uint64_t after(std::uint64_t at, const Chunk& chunk) { return at + 8 + chunk.size + (chunk.size & 1U); }

void walk_stream_list(const AviBytes& bytes, std::uint64_t at, std::uint64_t end, AviPlaces& places) {
  AviStreamPlace stream;
  while (const auto chunk = chunk_at(bytes, at, end)) {
    // A headerData of 0 means no header has been seen yet, as real data never lies at offset 0.
    // The size test guarantees that the scale and rate words lie inside the chunk.
    if (chunk->id == tag("strh") && chunk->size >= kStreamScaleAt + 8 && stream.headerData == 0) {
      stream.headerData = at + 8;
      stream.headerSize = chunk->size;
      read32(bytes, at + 8, stream.type);
    }
    at = after(at, *chunk);
  }
  // Added even when no usable "strh" was found: the position in the vector is the stream number,
  // and leaving one out would shift the later streams.
  places.streams.push_back(stream);
}

void walk_header_list(const AviBytes& bytes, std::uint64_t at, std::uint64_t end, AviPlaces& places) {
  while (const auto chunk = chunk_at(bytes, at, end)) {
    std::uint32_t form = 0;
    if (chunk->id == tag("avih") && !places.mainHeaderData) {
      places.mainHeaderData = at + 8;
      places.mainHeaderSize = chunk->size;
    } else if (chunk->id == tag("LIST") && chunk->size >= 4 && read32(bytes, at + 8, form) && form == tag("strl")) {
      // The inner walk starts 12 bytes in, past the list's name, size and type, and stops at the
      // end of this list.
      walk_stream_list(bytes, at + 12, at + 8 + chunk->size, places);
    }
    at = after(at, *chunk);
  }
}

// Gives the low half of a chunk name, tens digit first: stream 3 yields 0x3330, the characters
// "03" in file order.
std::uint32_t entry_stream_digits(int stream) {
  return static_cast<std::uint32_t>('0' + stream / 10 % 10) | static_cast<std::uint32_t>('0' + stream % 10) << 8;
}

// Calls `visit` with each index entry of `stream`: the entry's offset in the file and the
// offset of the chunk it names (the index counts from the "movi" identifier, or in some files
// from the start of the file: the first entry tells which). False when the index cannot be read.
template <class Visit>
bool for_each_entry(const AviBytes& bytes, const AviPlaces& places, int stream, Visit visit) {
  if (!places.indexData || !places.moviId) return false;
  // The division drops an incomplete entry at the end.
  const std::uint32_t count = places.indexSize / kIndexEntrySize;
  std::vector<std::uint8_t> index(std::size_t{count} * kIndexEntrySize);
  if (!bytes.read(*places.indexData, index)) return false;
  std::optional<std::uint64_t> base;
  for (std::uint32_t i = 0; i < count; ++i) {
    const std::uint8_t* entry = index.data() + std::size_t{i} * kIndexEntrySize;
    const std::uint32_t id = load32(entry);
    if ((id & 0xFFFF) != entry_stream_digits(stream)) continue;
    const std::uint64_t offset = load32(entry + 8);
    if (!base) {
      // The base is settled once, on the stream's first entry, by looking for a chunk of the same
      // name. With "movi" at 2048 and an offset of 4, it tries 2052 first and then 4. If neither
      // matches, nothing is visited.
      for (const std::uint64_t candidate : {*places.moviId, std::uint64_t{0}}) {
        std::uint32_t found = 0;
        if (candidate + offset + 8 <= places.moviEnd && read32(bytes, candidate + offset, found) && found == id) {
          base = candidate;
          break;
        }
      }
      if (!base) return false;
    }
    // A visitor that returns false only ends the loop early; the index still counts as read.
    if (!visit(*places.indexData + std::uint64_t{i} * kIndexEntrySize, *base + offset, id, load32(entry + 12))) break;
  }
  return true;
}

}  // namespace

AviFileBytes::AviFileBytes(const char* name)
    : file_(CreateFileA(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr)) {
  if (!file_.valid()) return;
  LARGE_INTEGER size{};
  // If the size cannot be had it stays 0, and each non-empty read or write is then refused.
  if (GetFileSizeEx(file_.get(), &size) != 0 && size.QuadPart > 0) size_ = static_cast<std::uint64_t>(size.QuadPart);
}

bool AviFileBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  // Testing the offset first keeps the subtraction from wrapping below zero.
  if (!file_.valid() || offset > size_ || out.size() > size_ - offset) return false;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD got = 0;
  return SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) != 0 &&
         ReadFile(file_.get(), out.data(), static_cast<DWORD>(out.size()), &got, nullptr) != 0 && got == out.size();
}

bool AviFileBytes::write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  // Only bytes inside the file are ever rewritten: it never grows here.
  if (!file_.valid() || offset > size_ || data.size() > size_ - offset) return false;
  LARGE_INTEGER position{};
  position.QuadPart = static_cast<LONGLONG>(offset);
  DWORD written = 0;
  return SetFilePointerEx(file_.get(), position, nullptr, FILE_BEGIN) != 0 &&
         WriteFile(file_.get(), data.data(), static_cast<DWORD>(data.size()), &written, nullptr) != 0 &&
         written == data.size();
}

bool AviMemoryBytes::read(std::uint64_t offset, std::span<std::uint8_t> out) const {
  if (offset > bytes_.size() || out.size() > bytes_.size() - offset) return false;
  // An empty span or vector may have a null pointer, which memcpy must not be given.
  if (out.empty()) return true;
  std::memcpy(out.data(), bytes_.data() + offset, out.size());
  return true;
}

bool AviMemoryBytes::write(std::uint64_t offset, std::span<const std::uint8_t> data) {
  if (offset > bytes_.size() || data.size() > bytes_.size() - offset) return false;
  if (data.empty()) return true;
  std::memcpy(bytes_.data() + offset, data.data(), data.size());
  return true;
}

std::optional<AviPlaces> walk_avi(const AviBytes& bytes) {
  std::uint32_t riff = 0;
  std::uint32_t riffSize = 0;
  std::uint32_t form = 0;
  if (!read32(bytes, 0, riff) || riff != tag("RIFF") || !read32(bytes, 4, riffSize) || !read32(bytes, 8, form) ||
      form != tag("AVI ")) {
    return std::nullopt;
  }
  // The smaller bound wins, so neither a truncated file nor bytes after the RIFF chunk mislead the
  // walk.
  const std::uint64_t end = std::min<std::uint64_t>(bytes.size(), 8 + std::uint64_t{riffSize});
  AviPlaces places;
  std::uint64_t at = 12;
  while (const auto chunk = chunk_at(bytes, at, end)) {
    std::uint32_t listType = 0;
    if (chunk->id == tag("LIST") && chunk->size >= 4 && read32(bytes, at + 8, listType)) {
      if (listType == tag("hdrl")) {
        walk_header_list(bytes, at + 12, at + 8 + chunk->size, places);
      } else if (listType == tag("movi") && !places.moviId) {
        places.moviId = at + 8;
        places.moviEnd = at + 8 + chunk->size;
      }
    } else if (chunk->id == tag("idx1") && !places.indexData) {
      places.indexData = at + 8;
      places.indexSize = chunk->size;
    }
    at = after(at, *chunk);
  }
  // The frame list and the index are optional here, because patching the frame rate needs only the
  // headers.
  if (!places.mainHeaderData && places.streams.empty()) return std::nullopt;
  return places;
}

int first_video_stream(const AviPlaces& places) {
  // Chunk names have room for two digits, so streams beyond number 99 are not considered.
  for (std::size_t i = 0; i < places.streams.size() && i < 100; ++i) {
    if (places.streams[i].type == tag("vids")) return static_cast<int>(i);
  }
  return -1;
}

bool patch_frame_rate(AviBytes& bytes, const AviPlaces& places, DWORD scale, DWORD rate) {
  const int video = first_video_stream(places);
  if (!places.mainHeaderData || places.mainHeaderSize < kMainScaleAt + 8 || video < 0 || rate == 0) return false;
  // Microseconds per frame, rounded down: 1 / 30 gives 33333 and 1001 / 30000 gives 33366. The
  // 64-bit product cannot overflow.
  const std::uint64_t duration = std::uint64_t{scale} * 1000000 / rate;
  const std::uint64_t main = *places.mainHeaderData;
  // A stream with type "vids" passed the size test in walk_stream_list, so this offset is set and
  // both words fit.
  const std::uint64_t stream = places.streams[static_cast<std::size_t>(video)].headerData;
  return write32(bytes, main, static_cast<std::uint32_t>(std::min<std::uint64_t>(duration, 0xFFFFFFFF))) &&
         write32(bytes, main + kMainScaleAt, scale) && write32(bytes, main + kMainScaleAt + 4, rate) &&
         write32(bytes, stream + kStreamScaleAt, scale) && write32(bytes, stream + kStreamScaleAt + 4, rate);
}

std::optional<std::uint64_t> indexed_frame(const AviBytes& bytes, const AviPlaces& places, int stream,
                                           std::uint32_t frame, std::uint32_t size) {
  std::optional<std::uint64_t> found;
  std::uint32_t seen = 0;
  const bool read = for_each_entry(bytes, places, stream, [&](std::uint64_t, std::uint64_t chunkAt, std::uint32_t id,
                                                               std::uint32_t entrySize) {
    // Counts only this stream's entries, from 0 in index order, and goes on until the wanted frame
    // is reached.
    if (seen++ != frame) return true;
    const auto chunk = movi_chunk_at(bytes, places, chunkAt);
    // The index entry, the chunk header and the caller must agree on the size, so overwriting the
    // frame cannot spill into the next chunk.
    if (chunk && chunk->id == id && chunk->size == size && entrySize == size) found = chunkAt + 8;
    return false;
  });
  return read ? found : std::nullopt;
}

std::optional<std::uint32_t> name_frames_uncompressed(AviBytes& bytes, const AviPlaces& places, int stream) {
  // Joins the stream's digits to the "db" half of the name: stream 2 gives "02db".
  const std::uint32_t uncompressed = entry_stream_digits(stream) | (tag("00db") & 0xFFFF0000U);
  std::uint32_t renamed = 0;
  bool written = true;
  const bool read = for_each_entry(bytes, places, stream, [&](std::uint64_t entryAt, std::uint64_t chunkAt,
                                                               std::uint32_t id, std::uint32_t) {
    // Entries that already have the name are neither written nor counted, so a second run returns
    // 0.
    if (id == uncompressed) return true;
    const auto chunk = movi_chunk_at(bytes, places, chunkAt);
    written = written && write32(bytes, entryAt, uncompressed);
    // The chunk is renamed only if it still carries the entry's old name; `id` comes from a copy
    // of the index read before the edits.
    if (chunk && chunk->id == id) written = written && write32(bytes, chunkAt, uncompressed);
    ++renamed;
    return written;
  });
  if (!read || !written) return std::nullopt;
  return renamed;
}

}  // namespace pixvert
