// Raw frames in memory blocks and ".fud" files: the 32-byte header, then every line's planes.
// Nothing is read beyond what the block or file holds: a header whose size, mode, line count or
// line length disagrees with the bytes there is refused.
#pragma once

#include <cstddef>
#include <functional>
#include <span>

#include "fotrixp/raw_frame_header.h"
#include "frame/raw_frame.h"

namespace fotrixp {

// The header of a store's frame (levels, line count and length, total size from the store).
FotrixRawHeader MakeRawHeader(const FotrixRawFrame& store, std::uint32_t snap_mode, bool negative,
                              std::uint8_t passes);
// True for a header with the magic, the "PAL " tag, a snap mode of 0..3, a line length of 1..914,
// and a total size of 32 + lines x planes x line length that `available` bytes hold.
bool CheckRawHeader(const FotrixRawHeader& header, std::size_t available);

// The whole block: header and lines (`out` holds at least header.total_size bytes).
void WriteRawBlock(const FotrixRawFrame& store, const FotrixRawHeader& header, std::span<BYTE> out);

// Loads a block into the store. `apply` fits the store to the header's snap mode (the device sets
// its snap mode and negative flag through its interface) and may refuse with its result. False
// for a block that the checks refuse or whose lines the fitted store cannot hold.
using ApplyRawHeader = std::function<bool(const FotrixRawHeader& header)>;
bool LoadRawBlock(FotrixRawFrame& store, std::span<const BYTE> block, const ApplyRawHeader& apply);

// Saves through a temporary file beside `path`, renamed over it once everything is written, so
// that a failure leaves any old file as it was. ERROR_SUCCESS, or the Win32 error.
DWORD SaveRawFile(const FotrixRawFrame& store, const FotrixRawHeader& header, const char* path);
// Loads a file written by SaveRawFile: its size must be the header's and its lines the fitted
// store's. False when it cannot be read or is refused.
bool LoadRawFile(FotrixRawFrame& store, const char* path, const ApplyRawHeader& apply);

}  // namespace fotrixp
