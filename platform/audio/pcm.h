// The PCM formats the layer's sound devices take, and the reading and writing of their samples.
#pragma once

#include <algorithm>
#include <cstdint>

#include "win/mmsystem.h"

namespace norv::audio {

// 1 or 2 channels of 8 or 16 bits at 100 to 100,000 frames a second, with the block alignment
// and byte rate that follow from them.
inline bool is_supported_pcm(const WAVEFORMATEX& format) {
  if (format.wFormatTag != WAVE_FORMAT_PCM) return false;
  if (format.nChannels != 1 && format.nChannels != 2) return false;
  if (format.wBitsPerSample != 8 && format.wBitsPerSample != 16) return false;
  if (format.nSamplesPerSec < 100 || format.nSamplesPerSec > 100000) return false;
  DWORD align = DWORD(format.nChannels) * format.wBitsPerSample / 8;
  return format.nBlockAlign == align && format.nAvgBytesPerSec == format.nSamplesPerSec * align;
}

// A channel (0 left, 1 right; mono gives its one channel for both) of the frame at `frame`, as
// a 16-bit value (8-bit samples are unsigned around 128).
inline std::int32_t read_sample(const std::uint8_t* frame, const WAVEFORMATEX& format, int channel) {
  if (format.nChannels == 2) frame += channel * (format.wBitsPerSample / 8);
  if (format.wBitsPerSample == 8) return (std::int32_t(*frame) - 128) * 256;
  return std::int16_t(std::uint16_t(frame[0] | (frame[1] << 8)));
}

// Writes one frame from left and right 16-bit values (mono takes their mean).
inline void write_frame(std::uint8_t* frame, const WAVEFORMATEX& format, std::int32_t left, std::int32_t right) {
  auto put = [&](std::uint8_t* at, std::int32_t value) {
    value = std::clamp(value, -32768, 32767);
    if (format.wBitsPerSample == 8) {
      *at = std::uint8_t((value >> 8) + 128);
    } else {
      at[0] = std::uint8_t(value);
      at[1] = std::uint8_t(std::uint16_t(value) >> 8);
    }
  };
  if (format.nChannels == 1) {
    put(frame, (left + right) / 2);
  } else {
    put(frame, left);
    put(frame + format.wBitsPerSample / 8, right);
  }
}

}  // namespace norv::audio
