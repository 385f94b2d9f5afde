#pragma once
// The video card's palette ports of Windows 95/98: the index goes to port 0x3C8, then red, green
// and blue to port 0x3C9. Windows NT forbids port access, so there nothing is written.

#include <cstdint>

namespace vireo {

inline constexpr std::uint16_t kPaletteIndexPort = 0x3C8;
inline constexpr std::uint16_t kPaletteDataPort = 0x3C9;

// Writes one palette entry through the ports; false (nothing written) on Windows NT or when no
// port writer is present.
bool WritePaletteEntryToPorts(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue);

// What a port write does; the layer has no port access, so only tests install one.
using PortWriter = void (*)(std::uint16_t port, std::uint8_t value);
void SetPortWriterForTesting(PortWriter writer);

}  // namespace vireo
