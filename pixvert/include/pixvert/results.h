// Result codes and shared constants of the picture library.
#pragma once

#include "win/errors.h"

// The caller's buffer is too small; the call stored the size it needs (a multiple of 16).
inline constexpr HRESULT PIXVERT_E_BUFFER_TOO_SMALL = static_cast<HRESULT>(0x80080011u);

namespace pixvert {

// Access codes of IPixvertStream::Open (the GENERIC_READ / GENERIC_WRITE bits).
inline constexpr DWORD kAccessRead = 0x80000000u;
inline constexpr DWORD kAccessWrite = 0x40000000u;
inline constexpr DWORD kAccessReadWrite = 0xC0000000u;

// Byte orders of a stream.
inline constexpr LONG kLittleEndian = 1;
inline constexpr LONG kBigEndian = 2;

// Seek origins of IPixvertStream::Seek (not the Win32 numbering).
inline constexpr LONG kSeekFromStart = 0;
inline constexpr LONG kSeekFromEnd = 1;
inline constexpr LONG kSeekFromCurrent = 2;

// Request masks of the format manager's search and the mode of a format list entry.
inline constexpr LONG kModeLoad = 0x1;
inline constexpr LONG kModeSave = 0x2;

// File names handed to the library hold at most this many characters (plus the terminator).
inline constexpr std::size_t kMaxNameLength = 259;

}  // namespace pixvert
