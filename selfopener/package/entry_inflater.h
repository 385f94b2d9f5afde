// Inflating one entry's zlib stream from the package into its target file, checked as it goes:
// the output may never pass the stated size, and the size and CRC-32 must match at the end.
#pragma once

#include <cstdint>
#include <functional>

#include "package/package_directory.h"
#include "win/errors.h"

namespace selfopener {

// Called with the bytes written so far for the entry.
using InflateProgress = std::function<void(std::uint64_t written)>;

// Reads `entry`'s stream from `package` (from its data position) and writes the inflated bytes
// to `target` (at its current position; its end is set after them). E_FAIL for a stream that
// does not inflate, ends early or late, inflates past the stated size, or whose size or CRC-32
// is wrong; the system error as an HRESULT for a failed seek, read or write.
HRESULT InflateEntry(HANDLE package, HANDLE target, const DirectoryEntry& entry, const InflateProgress& progress);

}  // namespace selfopener
