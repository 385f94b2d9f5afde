/*
 * Sends a palette entry through a replaceable writer function, which is null until one is
 * installed.
 */
#include "display/palette_port.h"

#include <atomic>

#include "display/windows_identity.h"

namespace vireo {
namespace {

std::atomic<PortWriter> g_writer{nullptr};

}  // namespace

bool WritePaletteEntryToPorts(std::uint8_t index, std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  // Loaded once, so the null test and the four writes use the same function.
  PortWriter writer = g_writer.load();
  if (OnWindowsNT() || writer == nullptr) return false;
  writer(kPaletteIndexPort, index);
  writer(kPaletteDataPort, red);
  writer(kPaletteDataPort, green);
  writer(kPaletteDataPort, blue);
  return true;
}

void SetPortWriterForTesting(PortWriter writer) { g_writer.store(writer); }

}  // namespace vireo
