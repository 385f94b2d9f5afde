#pragma once
// The product version a file's version block gives, as one 64-bit number that compares as
// versions do: dwProductVersionMS in the high half, dwProductVersionLS in the low half. The
// playback engine, the show core and the installers all compare versions through this routine.

#include <cstdint>
#include <string>

namespace norv::foundation {

// 0 when the file is missing or has no version block.
std::uint64_t GetFileProductVersion(const std::string& path);

}  // namespace norv::foundation
