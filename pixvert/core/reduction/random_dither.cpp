#include "pixvert/core/reduction/random_dither.h"

#include <bit>
#include <mutex>

namespace pixvert {
namespace {

// One generator for the process, never reset, so the same picture packed twice gets
// different noise. Its two words move together, so they are locked for a whole row.
struct NoiseGenerator {
  std::uint32_t s0 = 0x01234567u;
  std::uint32_t s1 = 0x89ABCDEFu;

  std::uint32_t next() {
    const std::uint32_t t = (std::rotl(s0, 3) - 7u) ^ s1;
    s0 = s1;
    s1 = t;
    return t & 7u;
  }
  std::uint16_t channel(std::uint8_t value) {
    const std::uint32_t noisy = value + next();
    return static_cast<std::uint16_t>(noisy > 255 ? 31 : noisy >> 3);
  }
};

std::mutex g_lock;
NoiseGenerator g_generator;  // guarded by g_lock

void pack(const std::uint8_t* source, std::size_t pixelBytes, std::uint16_t* destination,
          std::size_t count) {
  std::lock_guard guard(g_lock);
  for (std::size_t i = 0; i < count; ++i, source += pixelBytes) {
    const std::uint16_t red = g_generator.channel(source[2]);
    const std::uint16_t green = g_generator.channel(source[1]);
    const std::uint16_t blue = g_generator.channel(source[0]);
    destination[i] = static_cast<std::uint16_t>(red << 10 | green << 5 | blue);
  }
}

}  // namespace

void RandomDither555::Convert(const std::uint8_t* source, std::uint16_t* destination,
                              std::size_t count) {
  pack(source, 3, destination, count);
}

void RandomDither555::Convert2(const std::uint8_t* source, std::uint16_t* destination,
                               std::size_t count) {
  pack(source, 4, destination, count);
}

}  // namespace pixvert
