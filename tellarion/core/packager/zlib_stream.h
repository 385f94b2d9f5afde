// One file as one zlib stream at level 9 with the CRC-32 of its bytes, read and written in
// blocks so that memory stays bounded whatever the file's size.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "win/errors.h"
#include "win/types.h"

namespace tellarion::packager {

inline constexpr std::size_t kCompressBlock = 1024000;

// Takes the next piece of the stream; false stops the compression (the write failed).
using StreamSink = std::function<HRESULT(std::span<const std::uint8_t>)>;

struct StreamResult {
  std::uint64_t source_bytes = 0;
  std::uint64_t compressed_bytes = 0;
  std::uint32_t checksum = 0;
};

// Compresses everything `source` holds from its current position. Any failed read or write is a
// failure (the Windows error, E_FAIL when none is known); so is a cancel or a length that leaves
// 32 bits. `bytes_read` (may be null) grows as the source is read.
HRESULT CompressStream(HANDLE source, const StreamSink& sink, const std::atomic<bool>* cancel,
                       std::atomic<std::uint64_t>* bytes_read, StreamResult* result);

// The stream into the file `target` at its current position.
HRESULT CompressFile(HANDLE target, HANDLE source, const std::atomic<bool>* cancel,
                     std::atomic<std::uint64_t>* bytes_read, StreamResult* result);

// The last Windows error as a result; E_FAIL when no error is set.
HRESULT LastErrorResult();

// Writes all bytes; a short write is a failure.
HRESULT WriteAll(HANDLE file, std::span<const std::uint8_t> bytes);

}  // namespace tellarion::packager
