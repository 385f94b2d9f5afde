// Making a show's sounds smaller for a package: the format chosen by the package's sound
// quality, the plan that never converts a sound upwards, and the conversion itself.
#pragma once

#include <cstdint>
#include <string>

#include "win/errors.h"

namespace tellarion {

struct SoundConversionPlan {
  std::uint32_t requested_channels = 0;
  std::uint32_t requested_bits = 0;
  std::uint32_t requested_rate = 0;
  // 1 from the packager; 2 asks for low-pass stages around the rate converter.
  std::uint32_t requested_filter_mode = 1;
  std::uint32_t source_channels = 0;
  std::uint32_t source_bits = 0;
  std::uint32_t source_rate = 0;
  std::uint32_t source_frames = 0;
  std::uint32_t source_size = 0;
  std::uint32_t output_channels = 0;
  std::uint32_t output_bits = 0;
  std::uint32_t output_rate = 0;
  std::uint32_t output_frames = 0;
  std::uint32_t output_size = 0;
  // 0 when the rate stays, else the filter mode.
  std::uint32_t rate_mode = 0;
  // 0 when the source already has the output format.
  std::uint32_t convert = 0;
};

// The package sound qualities: 35 (mono, 4-bit packed, 8000 Hz), 75 (mono, 4-bit packed,
// 16000 Hz), 95 (stereo, 16-bit, 16000 Hz). False for 100 and any other value: no conversion.
bool RequestSoundQuality(int quality, SoundConversionPlan* plan);

// Plans the conversion of a WAVE file at the plan's requested format; the output size is the
// estimate. Fails (E_FAIL) when the file is not a PCM WAVE file the chain reads.
HRESULT EstimateSoundConversion(const std::string& path, SoundConversionPlan* plan, bool allow_raising);

// Plans and, when there is something to convert, writes `destination`. Nothing is written when
// the plan's convert flag is 0 or when the conversion fails.
HRESULT ConvertSoundFile(const std::string& source, const std::string& destination,
                         SoundConversionPlan* plan, bool allow_raising);

}  // namespace tellarion
