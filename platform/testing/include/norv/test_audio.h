// Helpers for the tests of the sound devices.
#pragma once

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

}  // namespace norv::test
