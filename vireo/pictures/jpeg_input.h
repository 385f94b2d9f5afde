#pragma once
// Where the built-in JPEG decoder reads from: a file, a stream of a container, or memory.

#include <cstdint>
#include <memory>
#include <span>

#include "win/types.h"

namespace vireo {

class RjvContainer;
struct RjvStreamHandle;

class JpegInput {
 public:
  virtual ~JpegInput() = default;
  // Up to `buffer.size()` bytes; the count read, 0 at the end, -1 when the read fails.
  virtual int Read(std::span<std::uint8_t> buffer) = 0;
};

// Null when the file cannot be opened for reading.
std::unique_ptr<JpegInput> OpenJpegFile(const char* path);
// Null when the container has no such stream; the stream is closed with the input.
std::unique_ptr<JpegInput> OpenJpegStream(RjvContainer& container, const char* name);
// Reads `bytes`, which must outlive the input.
std::unique_ptr<JpegInput> JpegMemoryInput(std::span<const std::uint8_t> bytes);

}  // namespace vireo
