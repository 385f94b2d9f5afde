// The engine mixer's WAVE reader and a few blocks of mixing from what it accepts.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/track.h"
#include "audio/wave_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace vireo::audio;
  std::span<const std::uint8_t> bytes(data, size);
  MemorySource probe(bytes);
  auto layout = ReadWaveLayout(probe);
  if (layout && (layout->data_offset + layout->data_size > size || layout->data_size % layout->frame_bytes != 0))
    __builtin_trap();
  for (bool loop : {false, true}) {
    Track track;
    if (track.Open(std::make_unique<MemorySource>(bytes), loop) != 0) continue;
    std::vector<std::int16_t> block(16384);
    for (int i = 0; i < 3; ++i) track.Mix(block);
    track.SeekBy(-65536);
    track.Mix(block);
  }
  return 0;
}
