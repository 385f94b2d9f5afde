// The one walk over the chunks of a RIFF WAVE file that every WAVE reader of the suite takes: the
// "RIFF", size, "WAVE" tag, then chunk after chunk, each padded to an even length. Which formats
// a reader plays, and what it makes of a chunk that runs past the end of the file, stay its own.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <span>
#include <utility>

namespace norv::riff {

inline constexpr std::size_t kWaveTagBytes = 12;
inline constexpr std::size_t kChunkHeaderBytes = 8;
// The end of a walk over a source whose size is not known: the walk ends where a header cannot
// be read whole.
inline constexpr std::uint64_t kUnknownEnd = std::numeric_limits<std::uint64_t>::max();

inline std::uint32_t little32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) | std::uint32_t(at[1]) << 8 | std::uint32_t(at[2]) << 16 | std::uint32_t(at[3]) << 24;
}

// A chunk as its header gives it; the size may claim more than the file holds.
struct WaveChunk {
  std::array<char, 4> id{};
  std::uint64_t header = 0;  // offset of the 8-byte header
  std::uint32_t size = 0;

  std::uint64_t body() const { return header + kChunkHeaderBytes; }
  // Where the following chunk's header lies: after the body and its pad byte.
  std::uint64_t next() const { return body() + size + (size & 1u); }
  bool is(const char (&name)[5]) const { return std::memcmp(id.data(), name, 4) == 0; }
};

class WaveChunkReader {
 public:
  // Reads up to `into.size()` bytes at `offset`; the count read (fewer at the end or on a fault).
  using ReadAt = std::function<std::size_t(std::uint64_t offset, std::span<std::uint8_t> into)>;

  // Null unless the source starts with "RIFF", a size and "WAVE". The walk stops before any chunk
  // whose header would reach past `end`.
  static std::optional<WaveChunkReader> open(ReadAt read, std::uint64_t end) {
    WaveChunkReader reader(std::move(read), end);
    std::array<std::uint8_t, kWaveTagBytes> tag{};
    if (!reader.read_exactly(0, tag) || std::memcmp(&tag[0], "RIFF", 4) != 0 || std::memcmp(&tag[8], "WAVE", 4) != 0)
      return std::nullopt;
    reader.riff_size_ = little32(&tag[4]);
    return reader;
  }
  // The same over bytes held in memory, which end where the span ends.
  static std::optional<WaveChunkReader> open(std::span<const std::uint8_t> bytes) {
    return open(
        [bytes](std::uint64_t offset, std::span<std::uint8_t> into) -> std::size_t {
          if (offset >= bytes.size()) return 0;
          const std::size_t count = std::min<std::uint64_t>(into.size(), bytes.size() - offset);
          std::memcpy(into.data(), bytes.data() + offset, count);
          return count;
        },
        bytes.size());
  }

  // The size the "RIFF" header gives: the file's length less 8 when it is whole.
  std::uint32_t riff_size() const { return riff_size_; }
  // Ends the walk where the RIFF size says the file ends, when that is before the current end.
  void stop_at_riff_end() { end_ = std::min<std::uint64_t>(end_, std::uint64_t(riff_size_) + 8); }
  std::uint64_t end() const { return end_; }

  // The next chunk; nothing once its header would pass the end or cannot be read.
  std::optional<WaveChunk> next() {
    if (at_ > end_ || end_ - at_ < kChunkHeaderBytes) return std::nullopt;
    std::array<std::uint8_t, kChunkHeaderBytes> header{};
    if (!read_exactly(at_, header)) return std::nullopt;
    WaveChunk chunk;
    std::memcpy(chunk.id.data(), header.data(), 4);
    chunk.header = at_;
    chunk.size = little32(&header[4]);
    at_ = chunk.next();
    return chunk;
  }
  // The first chunk named `name` from here on; nothing at the end, or at a chunk named `refused`.
  std::optional<WaveChunk> find(const char (&name)[5], const char* refused = nullptr) {
    while (std::optional<WaveChunk> chunk = next()) {
      if (chunk->is(name)) return chunk;
      if (refused != nullptr && std::memcmp(chunk->id.data(), refused, 4) == 0) return std::nullopt;
    }
    return std::nullopt;
  }

  // Reads through the source the walk reads from (a chunk's body, say).
  std::size_t read(std::uint64_t offset, std::span<std::uint8_t> into) const { return read_(offset, into); }
  bool read_exactly(std::uint64_t offset, std::span<std::uint8_t> into) const {
    return read(offset, into) == into.size();
  }

 private:
  WaveChunkReader(ReadAt read, std::uint64_t end) : read_(std::move(read)), end_(end) {}

  ReadAt read_;
  std::uint64_t end_;
  std::uint64_t at_ = kWaveTagBytes;
  std::uint32_t riff_size_ = 0;
};

}  // namespace norv::riff
