// Result codes of the IFF ILBM reader (Dib::ReadILBMFile) and their texts.
#pragma once

inline constexpr int kIlbmNullParameter = 1;
inline constexpr int kIlbmCannotAllocateBitplanes = 2;
inline constexpr int kIlbmNotIlbm = 3;  // also: a damaged or truncated file
inline constexpr int kIlbmCannotOpen = 4;
inline constexpr int kIlbmUnsupportedPlanes = 5;
inline constexpr int kIlbmCannotAllocateDib = 6;
inline constexpr int kIlbmCannotLockCmap = 7;
inline constexpr int kIlbmCannotAllocateCmap = 8;

// The fixed English text of a code; other codes get "Undefined error code : %d", formatted
// into a per-thread buffer that the next call on the same thread replaces.
const char* GetILBMErrorText(int code);
