// The translator's own walk over an AVI file's RIFF tree, for the edits it makes to a movie in
// place: the frame rate in the headers, one uncompressed frame, the index's chunk names. Every
// place is found through the tree (never by scanning for words), every chunk is checked against
// the chunk that holds it and the end of the file, and a frame is overwritten only where the
// index says it lies and the chunk found there is the one the index names.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "norv/owned_handle.h"
#include "win/types.h"

namespace pixvert {

// Where the bytes of the file come from and go to.
class AviBytes {
 public:
  virtual ~AviBytes() = default;
  virtual std::uint64_t size() const = 0;
  virtual bool read(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
  virtual bool write(std::uint64_t offset, std::span<const std::uint8_t> data) = 0;
};

// A file opened through the layer (read-write); closed with the object.
class AviFileBytes final : public AviBytes {
 public:
  // Opens an existing file; ok() tells whether it could be.
  explicit AviFileBytes(const char* name);
  AviFileBytes(const AviFileBytes&) = delete;
  AviFileBytes& operator=(const AviFileBytes&) = delete;
  bool ok() const { return file_.valid(); }
  std::uint64_t size() const override { return size_; }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  bool write(std::uint64_t offset, std::span<const std::uint8_t> data) override;

 private:
  norv::OwnedHandle file_;
  std::uint64_t size_ = 0;
};

// Bytes in memory (tests and the fuzz target).
class AviMemoryBytes final : public AviBytes {
 public:
  explicit AviMemoryBytes(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::uint64_t size() const override { return bytes_.size(); }
  bool read(std::uint64_t offset, std::span<std::uint8_t> out) const override;
  bool write(std::uint64_t offset, std::span<const std::uint8_t> data) override;

 private:
  std::vector<std::uint8_t>& bytes_;
};

struct AviStreamPlace {
  std::uint32_t type = 0;         // "vids", "auds", ...
  std::uint64_t headerData = 0;   // offset of the "strh" chunk's data
  std::uint32_t headerSize = 0;
};

struct AviPlaces {
  std::optional<std::uint64_t> mainHeaderData;  // "avih"
  std::uint32_t mainHeaderSize = 0;
  std::vector<AviStreamPlace> streams;          // in stream-number order
  std::optional<std::uint64_t> moviId;          // the "movi" identifier of the frame list
  std::uint64_t moviEnd = 0;
  std::optional<std::uint64_t> indexData;       // "idx1"
  std::uint32_t indexSize = 0;
};

// The places of an AVI file's headers, frame list and index; nothing when it is no AVI file.
std::optional<AviPlaces> walk_avi(const AviBytes& bytes);

// The number of the first video stream, -1 when there is none.
int first_video_stream(const AviPlaces& places);

// Writes the frame rate (scale / rate seconds a frame) into the main header (the frame duration
// in microseconds and its scale and rate words) and into the first video stream's header. False
// when a header is missing or a write fails.
bool patch_frame_rate(AviBytes& bytes, const AviPlaces& places, DWORD scale, DWORD rate);

// The offset of the data of frame `frame` of stream `stream`, when the index lists it and the
// chunk found there carries the index's name and exactly `size` bytes.
std::optional<std::uint64_t> indexed_frame(const AviBytes& bytes, const AviPlaces& places, int stream,
                                           std::uint32_t frame, std::uint32_t size);

// Names every indexed chunk of stream `stream` (and the chunk itself) as uncompressed frame
// data ("NNdb"); other streams' entries are left as they are. The number of entries renamed, or
// nothing when the index cannot be read or written.
std::optional<std::uint32_t> name_frames_uncompressed(AviBytes& bytes, const AviPlaces& places, int stream);

}  // namespace pixvert
