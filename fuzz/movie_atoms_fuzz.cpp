// The movie translator's atom walk over arbitrary bytes, in memory and through a memory stream:
// both must agree and stay inside the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "counting_streams.h"
#include "pixvert/formats/quicktime/movie_counting.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pixvert::SpanSource memory({data, size});
  const std::int32_t counted = pixvert::count_movie_samples(memory);
  if (counted < 0) std::abort();
  fuzz::over_memory_stream(data, size, [&](pixvert::CountingSource& source) {
    if (pixvert::count_movie_samples(source) != counted) std::abort();
  });
  return 0;
}
