// Helpers for the tests of the sound devices.
#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

#include "win/mmsystem.h"

namespace norv::test {

// A PCM format with the block alignment and byte rate that follow from its rate, channels and
// bits.
inline WAVEFORMATEX pcm_format(DWORD rate, WORD channels, WORD bits) {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = channels;
  format.nSamplesPerSec = rate;
  format.wBitsPerSample = bits;
  format.nBlockAlign = WORD(channels * bits / 8);
  format.nAvgBytesPerSec = rate * format.nBlockAlign;
  return format;
}

// One figure of sox's `stat` report, by its name ("RMS     amplitude", "Rough   frequency" ...);
// NaN where the report has none.
inline double sox_stat(const std::string& report, const std::string& name) {
  std::size_t at = report.find(name + ":");
  if (at == std::string::npos) return NAN;
  return std::strtod(report.c_str() + at + name.size() + 1, nullptr);
}

}  // namespace norv::test
