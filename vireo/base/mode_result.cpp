/*
 * Starts a mode result record, gathers failure bits in it, names a single bit, and hands the
 * record to a caller's buffer. Failures collect in one mask, and only while the record is not
 * flagged as present. The buffer's first word gives the wanted byte count on entry and the copied
 * count on return.
 */
#include "vireo/mode_result.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vireo {

ModeResult EmptyModeResult() {
  ModeResult record{};
  record.size = kModeResultSize;
  return record;
}

// Compares whole values, so a mask that combines several listed bits gets an empty name; pass the
// bits one at a time.
std::string_view ModeFailureName(std::uint32_t bit) {
  struct Named {
    std::uint32_t bit;
    std::string_view name;
  };
  static constexpr std::array<Named, 17> kNames{{
      {kFailSetCooperativeLevel, "SETCOOPERATIVELEVEL_FAILURE"},
      {kFailSetDisplayMode, "SETDISPLAYMODE_FAILURE"},
      {kFailGetDisplayMode, "GETDISPLAYMODE_FAILURE"},
      {kFailSetModeTimedOut, "SETMODE_TIMED_OUT_FAILURE"},
      {kFailNoDirectDrawHardware, "NO_DIRECTDRAW_HARDWARE_FAILURE"},
      {kFailNoBltSupport, "NO_BLT_SUPPORT_FAILURE"},
      {kFailNoBltColorFillSupport, "NO_BLTCOLORFILL_SUPPORT_FAILURE"},
      {kFailGetCaps, "GETCAPS_FAILURE"},
      {kFailGetPixelFormat, "GETPIXELFORMAT_FAILURE"},
      {kFailUnsupportedPixelFormat, "UNSUPPORTED_PIXEL_FORMAT_FAILURE"},
      {kFailRefreshRateDetermination, "REFRESH_RATE_DETERMINATION_FAILURE"},
      {kFailPrimarySurface, "PRIMARY_SURFACE_FAILURE"},
      {kFailSysBufferAlloc, "SYS_BUFFER_ALLOC_FAILURE"},
      {kFailBenchmarkBlitImage, "BENCHMARK_BLIT_IMAGE_FAILURE"},
      {kFailBenchmarkBlitColor, "BENCHMARK_BLIT_COLOR_FAILURE"},
      {kFailBenchmarkCpuMove, "BENCHMARK_CPU_MOVE_FAILURE"},
      {kFailBenchmarkCpuStore, "BENCHMARK_CPU_STORE_FAILURE"},
  }};
  for (const Named& named : kNames)
    if (named.bit == bit) return named.name;
  return {};
}

void NoteModeFailure(ModeResult& record, std::uint32_t bit) {
  if ((record.flags & kModePresent) == 0) record.failures |= bit;
}

std::uint32_t CopySizePrefixed(const ModeResult& record, std::span<std::byte> room) {
  // Without room for the length word, nothing is read or written.
  if (room.size() < sizeof(std::uint32_t)) return 0;
  std::uint32_t offered = 0;
  std::memcpy(&offered, room.data(), sizeof offered);
  // The smallest limit wins: an offer of 2 in a 64-byte room copies 2 bytes, and an offer of 0
  // copies none.
  const auto copied = static_cast<std::uint32_t>(
      std::min<std::size_t>({offered, sizeof(ModeResult), room.size()}));
  std::memcpy(room.data(), &record, copied);
  // The first word always ends up holding the copied length, even when fewer than four bytes
  // of the record were asked for.
  std::memcpy(room.data(), &copied, sizeof copied);
  return copied;
}

}  // namespace vireo
