// The WAV reader behind PlaySoundA and the wave input device.
#include <cstddef>
#include <cstdint>
#include <span>

#include "norv/test_internals.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto wav = norv::test_internals::parse_wav(std::span(data, size));
  if (wav && wav->sample_bytes % wav->format.nBlockAlign != 0) __builtin_trap();
  return 0;
}
