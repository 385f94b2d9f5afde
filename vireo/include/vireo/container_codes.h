/*
 * Fixes the failure values as plain HRESULT constants. The top bit of each one is set, so FAILED()
 * holds for every code here and a plain success test catches them. The numbers have gaps, so a
 * value cannot be derived from its position.
 */
#pragma once
// Result codes of the container reader (facility 0x824).

#include "win/types.h"

namespace vireo {

inline constexpr HRESULT kRjvStreamsStillOpen = HRESULT(0xE8240002);
inline constexpr HRESULT kRjvHeaderSizeZero = HRESULT(0xE8240003);
inline constexpr HRESULT kRjvRootUnreachable = HRESULT(0xE8240005);
inline constexpr HRESULT kRjvNotOpenForReading = HRESULT(0xE8240006);
inline constexpr HRESULT kRjvCannotOpenFile = HRESULT(0xE8240007);
inline constexpr HRESULT kRjvNoCurrentStorage = HRESULT(0xE8240008);
inline constexpr HRESULT kRjvNoSuchStream = HRESULT(0xE824000E);
inline constexpr HRESULT kRjvNoMemory = HRESULT(0xE8240010);
inline constexpr HRESULT kRjvShortHeader = HRESULT(0xE8240013);
inline constexpr HRESULT kRjvShortInfo = HRESULT(0xE8240014);
inline constexpr HRESULT kRjvBadTree = HRESULT(0xE8240015);

}  // namespace vireo
