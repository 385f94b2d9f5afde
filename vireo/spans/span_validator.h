#pragma once
// The dry run of a span program: decodes it as the renderers do, without writing, and says
// whether every byte it reads lies inside the given bytes and every run it paints (or copies)
// lies inside the destination (and the source) from the given start positions. Effect images
// come from outside; only programs that pass reach the renderers, which check nothing.

#include <cstddef>
#include <cstdint>
#include <span>

namespace vireo {

struct SpanArea {
  std::int64_t x = 0;  // start position inside the picture
  std::int64_t y = 0;
  std::int64_t width = 0;  // size of the picture
  std::int64_t height = 0;
};

struct SpanCheck {
  bool ok = false;
  std::size_t length = 0;  // aligned as the renderers return it (may pass the bytes by one)
  std::uint64_t paintedPixels = 0;
};

// `source` is null for fills.
SpanCheck CheckSpanProgram(std::span<const std::uint8_t> bytes, const SpanArea& destination,
                           const SpanArea* source);

}  // namespace vireo
