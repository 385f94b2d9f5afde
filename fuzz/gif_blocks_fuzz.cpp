// The movie translator's GIF block walk over arbitrary bytes, in memory and through a memory
// stream: both must agree and stay inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "counting_streams.h"
#include "pixvert/formats/quicktime/movie_counting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pixvert::SpanSource memory({data, size});
  const pixvert::GifCount counted = pixvert::count_gif_frames(memory);
  if (counted.frames < 0 || counted.rate < 0) std::abort();
  fuzz::over_memory_stream(data, size, [&](pixvert::CountingSource& source) {
    const pixvert::GifCount again = pixvert::count_gif_frames(source);
    if (again.frames != counted.frames || again.rate != counted.rate) std::abort();
  });
  return 0;
}
