// The device's saved choices under HKEY_LOCAL_MACHINE: acquisition in
// "Software\Norv\FotrixVideoSnapshot\AcquireOptions", processing in "...\ProcessOptions". Reads
// fall back to the default value by value; writes do what they can. Registry failures are never
// reported.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace fotrixp {

// The processing settings, each -50..50 (0 neutral), then the final size.
struct FotrixProcessSettings {
  std::int16_t tint = 0;
  std::int16_t saturation = 0;
  std::int16_t brightness = 0;
  std::int16_t contrast = 0;
  std::int16_t sharpness = 0;
  std::int16_t gamma = 0;
  std::int16_t red = 0;
  std::int16_t green = 0;
  std::int16_t blue = 0;
  std::int16_t width = 640;   // 16..1500
  std::int16_t height = 480;  // 16..1125
};
static_assert(sizeof(FotrixProcessSettings) == 22);

inline constexpr int kOnLockPortCapacity = 127;

struct AcquireOptions {
  DWORD lpt = 0;
  DWORD snap_mode = 0;
  DWORD camera = 0;
  DWORD color = 1;
  DWORD negative = 0;
  DWORD terminated = 1;
  DWORD svideo = 0;
  DWORD power_saver = 1;
  BYTE on_lock_port[kOnLockPortCapacity] = {};
  DWORD on_lock_port_count = 0;
  DWORD on_lock_port_timeout = 1000;
};

struct ProcessOptions {
  FotrixProcessSettings settings;
  WORD crop_left = 0;
  WORD crop_right = 0;
  WORD crop_top = 0;
  WORD crop_bottom = 0;
};

// The stored values with their defaults, each clamped to its range (crops each on its own).
AcquireOptions ReadAcquireOptions();
ProcessOptions ReadProcessOptions();
// Writes every value ("VideoFormat" is always the three bytes "PAL"); OnLockPort and its
// time-out are never written.
void WriteAcquireOptions(const AcquireOptions& options);
void WriteProcessOptions(const ProcessOptions& options);

}  // namespace fotrixp
