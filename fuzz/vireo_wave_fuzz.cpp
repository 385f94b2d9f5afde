// The engine mixer's WAVE reader and mixing from what it accepts: a sound that is not looped
// ends within the block its length ends in, so one still playing two blocks after its length
// traps. A few blocks are mixed of longer and looping sounds, then some are taken back.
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
  constexpr double kBlockBytes = 32768.0;
  for (bool loop : {false, true}) {
    Track track;
    if (track.Open(std::make_unique<MemorySource>(bytes), loop) != 0) continue;
    std::vector<std::int16_t> block(16384);
    const double length =
        double(track.layout().data_size / track.layout().frame_bytes) / track.layout().format.rate * 176400.0;
    if (!loop && length <= 64 * kBlockBytes) {
      double mixed = 0;
      while (track.HasData()) {
        if (mixed > length + 2 * kBlockBytes) __builtin_trap();
        track.Mix(block);
        mixed += kBlockBytes;
      }
    } else {
      for (int i = 0; i < 3; ++i) track.Mix(block);
    }
    track.SeekBy(-65536);
    track.Mix(block);
  }
  return 0;
}
