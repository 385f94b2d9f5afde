// The AVI container as the layer reads and writes it: the streams' headers and formats and the
// list of data chunks in file order, each one either still in the file it was read from or
// held in memory. Reading walks the RIFF tree inside the bounds of every enclosing chunk and of
// the file; the data chunks come from the index when it is sound, else from the "movi" list.
// Writing lays the whole movie out again: headers, every chunk of every stream in the same
// order, and an index of all of them.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "win/types.h"
#include "win/vfw.h"

namespace norv::platform::movie {

inline constexpr std::uint32_t fourcc(const char (&text)[5]) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(text[3])) << 24;
}

// Where bytes come from: an open file or, for tests and fuzzing, memory.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::uint64_t size() const = 0;
  // Exactly out.size() bytes at `offset`; false when they are not all there.
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  std::span<const std::uint8_t> bytes_;
};

class FileSource final : public ByteSource {
 public:
  explicit FileSource(HANDLE file);
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;

 private:
  HANDLE file_;
  std::uint64_t size_ = 0;
};

struct AviChunk {
  std::uint32_t id = 0;     // "00db", "01wb", ...
  std::uint32_t flags = 0;  // AVIIF_*
  std::uint32_t size = 0;
  std::uint64_t offset = 0;             // of the data in the source file, when not in memory
  std::vector<std::uint8_t> data;       // the data of a chunk written since the file was read
  bool inMemory = false;
};

struct AviStream {
  AVISTREAMINFOA info{};
  std::vector<std::uint8_t> format;
  // The chunks holding this stream's samples, as indexes into AviContainer::chunks, in order
  // (palette changes and other side chunks are not samples).
  std::vector<std::size_t> samples;
  // Audio: the first sample of each chunk in `samples`, for sample-addressed reads.
  std::vector<std::uint64_t> firstSample;
};

struct AviContainer {
  std::uint32_t microSecondsPerFrame = 0;
  std::vector<AviStream> streams;
  std::vector<AviChunk> chunks;  // every data chunk of the "movi" list in file order
};

// The stream number of a chunk identifier ("03wb" -> 3), -1 when it names no stream.
int chunk_stream(std::uint32_t id);
// The identifier of a data chunk of stream `number` for its format ("00db", "00dc", "01wb").
std::uint32_t data_chunk_id(int number, const AviStream& stream);

// Reads the container of an AVI file; nothing when it is not one or is damaged beyond use.
std::optional<AviContainer> read_avi(const ByteSource& source);

// Lays out the whole file into `out` (an open, empty file); data of chunks that are not in
// memory is copied from `source`. AVIERR_FILEWRITE when writing fails or the movie would be
// larger than an AVI file can be, AVIERR_FILEREAD when the source cannot be read.
HRESULT write_avi(const AviContainer& container, const ByteSource* source, HANDLE out);

// The sample count of a chunk of `stream`: its bytes in whole samples for fixed-size samples,
// else 1.
std::uint64_t samples_in_chunk(const AviStream& stream, std::uint32_t bytes);

}  // namespace norv::platform::movie
