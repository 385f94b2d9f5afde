// The package's entry data read through one buffer kept for the whole unpack. The packager
// writes the entries' streams one after another, so the stretch read for the end of one entry
// holds the start of the next: the package is read in a few large reads, with no seek between
// entries and no fresh memory for each.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "win/file.h"

namespace selfopener {

class PackageReader {
 public:
  // Reads of `package` stop at `data_end` (where its directory starts).
  PackageReader(HANDLE package, std::int64_t data_end);
  PackageReader(const PackageReader&) = delete;
  PackageReader& operator=(const PackageReader&) = delete;

  // Up to `most` bytes of the package from `position`, valid until the next call: at least one
  // byte, or none when the read fails (the last error says why) or the data ends there
  // (ERROR_HANDLE_EOF).
  std::span<const std::uint8_t> bytes_at(std::int64_t position, std::size_t most);

  // How large one read of the package is at most.
  static constexpr std::size_t kReadBytes = 64 * 1024;

 private:
  HANDLE package_;
  std::int64_t data_end_;
  std::unique_ptr<std::uint8_t[]> buffer_;
  std::size_t buffer_size_ = 0;
  std::int64_t buffer_start_ = 0;  // the package position of the buffer's first byte
  std::size_t buffered_ = 0;
  std::int64_t file_position_ = -1;  // where the handle stands; -1 when not known
};

}  // namespace selfopener
