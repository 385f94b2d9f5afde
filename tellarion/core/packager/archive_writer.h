// Writing the streams of a file table into a package in table order, one file after the other
// or several compressed at once and written in order (the bytes are the same), and the package
// directory behind them.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "catalog/package_entry.h"
#include "win/errors.h"
#include "win/types.h"

namespace tellarion::packager {

struct ArchiveFailure {
  HRESULT result = S_OK;
  std::size_t entry = 0;   // the entry that failed
  bool opening = false;    // the source could not be opened
};

struct ArchiveJob {
  HANDLE target = nullptr;
  std::uint64_t stub_length = 0;      // where the first stream begins
  unsigned threads = 1;
  const std::atomic<bool>* cancel = nullptr;
  // Called after each entry is written, with its index and the compressed bytes so far.
  std::function<void(std::size_t, std::uint64_t)> written;
};

// Compresses `entries[first..]` into the target at its current position and fills each entry's
// time, size, compressed size, checksum and data position (absolute in the package). Installer
// entries (0x4000) get their product version.
HRESULT WriteStreams(const ArchiveJob& job, std::vector<catalog::PackageEntry*>& entries, std::uint64_t* packed,
                     ArchiveFailure* failure);

// Appends the directory at the target's end: `stub_length` is where the stub ends. Refuses
// (E_FAIL) values that leave their fields.
HRESULT WriteFooter(HANDLE target, std::uint64_t stub_length, const std::vector<const catalog::PackageEntry*>& entries,
                    std::uint32_t created);

}  // namespace tellarion::packager
