// The GIF block walk and the movie atom walk behind the QuickTime translator's frame count.
#include "pixvert/formats/quicktime/movie_counting.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace pixvert {

bool CountingSource::read(std::span<std::uint8_t> bytes) {
  if (bytes.size() > size_ - position_) {
    position_ = size_;
    return false;
  }
  if (!fetch(bytes)) {
    position_ = size_;
    return false;
  }
  position_ += bytes.size();
  return true;
}

bool CountingSource::skip(std::uint64_t count) {
  if (count > size_ - position_) {
    position_ = size_;
    return false;
  }
  if (!move_to(position_ + count)) {
    position_ = size_;
    return false;
  }
  position_ += count;
  return true;
}

bool SpanSource::fetch(std::span<std::uint8_t> bytes) {
  std::memcpy(bytes.data(), file_.data() + at_, bytes.size());
  at_ += bytes.size();
  return true;
}

bool SpanSource::move_to(std::uint64_t position) {
  at_ = position;
  return true;
}

bool StreamSource::fetch(std::span<std::uint8_t> bytes) {
  // Streams take 32-bit counts; GIF blocks and atom headers are far below that.
  DWORD count = static_cast<DWORD>(bytes.size());
  return SUCCEEDED(stream_->Read(bytes.data(), &count)) && count == bytes.size();
}

bool StreamSource::move_to(std::uint64_t position) {
  if (position > static_cast<std::uint64_t>(std::numeric_limits<LONG>::max())) return false;
  return SUCCEEDED(stream_->Seek(static_cast<LONG>(position), kSeekFromStart));
}

namespace {

// ---- GIF ----

constexpr std::uint8_t kExtension = 0x21;
constexpr std::uint8_t kImage = 0x2C;
constexpr std::uint8_t kGraphicControl = 0xF9;
constexpr std::uint8_t kPlainText = 0x01;
constexpr std::uint8_t kApplication = 0xFF;

std::optional<std::uint8_t> next_byte(CountingSource& file) {
  std::array<std::uint8_t, 1> byte{};
  if (!file.read(byte)) return std::nullopt;
  return byte[0];
}

// Data sub-blocks up to and including the empty one; false when the file ends first.
bool skip_sub_blocks(CountingSource& file) {
  for (;;) {
    const auto length = next_byte(file);
    if (!length) return false;
    if (*length == 0) return true;
    if (!file.skip(*length)) return false;
  }
}

std::uint64_t colour_table_bytes(std::uint8_t flags) { return 3u * (2u << (flags & 7)); }

// ---- atoms ----

struct AtomExtent {
  std::uint64_t end;  // of the atom's contents
};

std::uint32_t big_endian32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
         static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Walks the atoms from the current position up to `end`, skipping others, until one of `type`
// (four characters) begins; then the source stands at its contents. Nothing when none is found or an atom's size
// is impossible (zero, smaller than its header, or past its parent).
std::optional<AtomExtent> enter_atom(CountingSource& file, std::uint64_t end, const char* type) {
  while (file.position() < end) {
    const std::uint64_t start = file.position();
    std::array<std::uint8_t, 8> head{};
    if (end - start < head.size() || !file.read(head)) return std::nullopt;
    std::uint64_t size = big_endian32(head.data());
    std::uint64_t headerSize = head.size();
    if (size == 1) {  // the size follows as 64 bits
      std::array<std::uint8_t, 8> large{};
      if (end - file.position() < large.size() || !file.read(large)) return std::nullopt;
      size = static_cast<std::uint64_t>(big_endian32(large.data())) << 32 | big_endian32(large.data() + 4);
      headerSize += large.size();
    }
    if (size < headerSize || size > end - start) return std::nullopt;
    if (std::memcmp(head.data() + 4, type, 4) == 0) return AtomExtent{start + size};
    if (!file.skip(size - headerSize)) return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace

GifCount count_gif_frames(CountingSource& file) {
  GifCount count;
  std::array<std::uint8_t, 13> header{};
  if (!file.read(header)) return count;
  if (std::memcmp(header.data(), "GIF", 3) != 0 ||
      (std::memcmp(header.data() + 3, "87a", 3) != 0 && std::memcmp(header.data() + 3, "89a", 3) != 0))
    return count;
  bool walking = (header[10] & 0x80) == 0 || file.skip(colour_table_bytes(header[10]));
  std::uint64_t totalDelay = 0;
  std::uint32_t pendingDelay = 0;
  std::int64_t frames = 0;
  while (walking) {
    const auto introducer = next_byte(file);
    if (!introducer || *introducer == 0) break;
    if (*introducer == kExtension) {
      const auto label = next_byte(file);
      if (!label) break;
      if (*label == kGraphicControl) {
        std::array<std::uint8_t, 6> control{};
        if (!file.read(control)) break;
        pendingDelay = control[2] | static_cast<std::uint32_t>(control[3]) << 8;
        continue;
      }
      const std::uint64_t fixed = *label == kPlainText ? 13 : *label == kApplication ? 12 : 0;
      walking = file.skip(fixed) && skip_sub_blocks(file);
    } else if (*introducer == kImage) {
      totalDelay += pendingDelay;
      pendingDelay = 0;
      std::array<std::uint8_t, 9> descriptor{};
      if (!file.read(descriptor)) break;
      ++frames;
      walking = ((descriptor[8] & 0x80) == 0 || file.skip(colour_table_bytes(descriptor[8]))) &&
                file.skip(1) && skip_sub_blocks(file);
    }
    // Any other byte, the trailer among them, is passed over.
  }
  count.frames = static_cast<std::int32_t>(std::min<std::int64_t>(frames, std::numeric_limits<std::int32_t>::max()));
  count.totalDelay = static_cast<std::uint32_t>(std::min<std::uint64_t>(totalDelay, std::numeric_limits<std::uint32_t>::max()));
  if (totalDelay != 0)
    count.rate = static_cast<std::int32_t>(
        std::min<std::uint64_t>((static_cast<std::uint64_t>(count.frames) * 100 + totalDelay / 2) / totalDelay,
                                std::numeric_limits<std::int32_t>::max()));
  return count;
}

std::int32_t count_movie_samples(CountingSource& file) {
  std::uint64_t end = file.size();
  for (const char* type : {"moov", "trak", "mdia", "minf", "stbl", "stts"}) {
    const auto atom = enter_atom(file, end, type);
    if (!atom) return 0;
    end = atom->end;
  }
  std::array<std::uint8_t, 8> head{};  // version and flags, entry count
  if (end - file.position() < head.size() || !file.read(head)) return 0;
  const std::uint32_t entries = big_endian32(head.data() + 4);
  if (entries > (end - file.position()) / 8) return 0;  // a table longer than its atom
  std::uint64_t samples = 0;
  for (std::uint32_t k = 0; k < entries; ++k) {
    std::array<std::uint8_t, 8> entry{};  // sample count, sample duration
    if (!file.read(entry)) return 0;
    samples += big_endian32(entry.data());
  }
  return static_cast<std::int32_t>(std::min<std::uint64_t>(samples, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace pixvert
