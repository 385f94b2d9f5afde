// The AVI translator's chunk walk over arbitrary bytes: the places found, the frames the index
// names, and the in-place edits (frame rate, frame names, one frame) made on a copy, which must
// never reach outside it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pixvert/formats/avi/avi_chunks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> bytes(data, data + size);
  pixvert::AviMemoryBytes file(bytes);
  const auto places = pixvert::walk_avi(file);
  if (!places) return 0;
  const int video = pixvert::first_video_stream(*places);
  const std::vector<std::uint8_t> frame(64, 0xA5);
  for (std::uint32_t n = 0; n < 4; ++n) {
    if (const auto at = pixvert::indexed_frame(file, *places, video, n, static_cast<std::uint32_t>(frame.size()))) {
      // A frame is only ever written inside the frame list.
      if (*at < *places->moviId + 12 || *at + frame.size() > places->moviEnd) __builtin_trap();
      file.write(*at, frame);
    }
  }
  pixvert::patch_frame_rate(file, *places, 2, 1);
  pixvert::name_frames_uncompressed(file, *places, video);
  if (bytes.size() != size) __builtin_trap();  // edits stay inside the file
  return 0;
}
