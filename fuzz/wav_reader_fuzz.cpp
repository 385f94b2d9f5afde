// The WAV reader behind PlaySoundA and the wave input device.
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/wav_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto wav = norv::audio::parse_wav(std::span(data, size));
  if (wav && wav->samples.size() % wav->format.nBlockAlign != 0) __builtin_trap();
  return 0;
}
