// Where the readers take their bytes from and the writers put them: a file (by Windows path
// text) or a memory span. Short reads are reported, never padded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "norv/owned_handle.h"
#include "norv/temporary_file.h"
#include "win/storage.h"

namespace norv::foundation::dib {

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Reads up to bytes.size() bytes; returns how many were read (fewer only at the end).
  virtual std::size_t read(std::span<std::uint8_t> bytes) = 0;
  virtual bool seek(std::uint64_t position) = 0;
  virtual std::uint64_t position() const = 0;
  // Total size when known.
  virtual std::optional<std::uint64_t> size() const = 0;

  bool read_exact(std::span<std::uint8_t> bytes) { return read(bytes) == bytes.size(); }
  bool skip(std::uint64_t count) { return seek(position() + count); }
  // Bytes left behind the position, when the size is known.
  std::optional<std::uint64_t> remaining() const;
};

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::size_t read(std::span<std::uint8_t> bytes) override;
  bool seek(std::uint64_t position) override;
  std::uint64_t position() const override { return position_; }
  std::optional<std::uint64_t> size() const override { return bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::uint64_t position_ = 0;
};

// Reads a stream from its current position on; positions count from there.
std::unique_ptr<ByteSource> make_stream_source(IStream* stream);

// Opens a file for reading by its Windows path text; null when it does not open.
std::unique_ptr<ByteSource> open_file_source(const char* windows_path);

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class StreamSink final : public ByteSink {
 public:
  explicit StreamSink(IStream* stream) : stream_(stream) {}
  bool write(std::span<const std::uint8_t> bytes) override;

 private:
  IStream* stream_;
};

// Writes a file through a temporary file beside it that replaces the file on commit, so a
// failed write never leaves a half-written file under the name.
class FileSink final : public ByteSink {
 public:
  // False when the temporary file cannot be created.
  bool open(const char* windows_path);
  bool write(std::span<const std::uint8_t> bytes) override;
  bool commit();

 private:
  std::string target_;  // Windows path text
  std::optional<norv::TemporaryFile> temporary_;
  // Declared after the temporary file, so that it is closed before an uncommitted temporary goes.
  norv::OwnedHandle file_;
};

}  // namespace norv::foundation::dib
