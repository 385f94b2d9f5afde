// Inflating entries' zlib streams from the package into their target files, checked as it goes:
// the output may never pass the stated size, and the size and CRC-32 must match at the end. One
// inflater serves every entry of an unpack, so that its buffers and its zlib state are made
// once, not for every file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "norv/inflate_stream.h"
#include "package/package_directory.h"
#include "package/package_reader.h"
#include "win/errors.h"

namespace selfopener {

// Called with the bytes written so far for the entry.
using InflateProgress = std::function<void(std::uint64_t written)>;

class EntryInflater {
 public:
  // Entries are read from `package`, whose data ends at `data_end`.
  EntryInflater(HANDLE package, std::int64_t data_end);
  EntryInflater(const EntryInflater&) = delete;
  EntryInflater& operator=(const EntryInflater&) = delete;

  // Reads `entry`'s stream (from its data position) and writes the inflated bytes to `target`,
  // a file that is new or emptied, at its current position. E_FAIL for a stream that does not
  // inflate, ends early or late, inflates past the stated size, or whose size or CRC-32 is
  // wrong; the system error as an HRESULT for a failed seek, read or write.
  HRESULT Inflate(HANDLE target, const DirectoryEntry& entry, const InflateProgress& progress);

  // The first bytes the last entry inflated to (all of them for a short one), for a look at
  // what the file is without reading it back.
  std::span<const std::uint8_t> head() const { return {head_.data(), head_size_}; }

  // How much is written to a target at once at most.
  static constexpr std::size_t kWriteBytes = 128 * 1024;
  static constexpr std::size_t kHeadBytes = 64;

 private:
  PackageReader reader_;
  norv::InflateStream inflater_;
  std::unique_ptr<std::uint8_t[]> output_;
  std::size_t output_size_ = 0;
  std::array<std::uint8_t, kHeadBytes> head_{};
  std::size_t head_size_ = 0;
};

}  // namespace selfopener
