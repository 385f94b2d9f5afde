// What the acquisition does to stored lines beside reading them: the level statistics that set a
// frame's black and white points, and the noise filter across lines.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "win/types.h"

namespace fotrixp {

// Per-line levels: an 8-line running mean whose largest and smallest values become the frame's
// high and low levels, and a histogram whose median becomes its median level.
class LevelStatistics {
 public:
  static constexpr int kWindow = 8;

  LevelStatistics() { reset(); }
  // As an attempt starts: low 224, high 64, median 144, nothing seen.
  void reset();
  void add(int level);
  // The level below which half the lines seen lie (the median before any line).
  std::int16_t median() const;
  std::int16_t high() const { return high_; }
  std::int16_t low() const { return low_; }

 private:
  std::array<int, kWindow> window_{};
  int filled_ = 0;
  int next_ = 0;
  int sum_ = 0;
  std::array<std::uint32_t, 256> histogram_{};
  std::uint32_t count_ = 0;
  std::int16_t high_ = 64;
  std::int16_t low_ = 224;
};

// Smooths a line's luma towards its 3 x 3 neighbourhood over the lines `d` above and below
// where the difference is small against the local chroma (so that noise goes and detail and
// colour edges stay), then averages its chroma vertically. Works in place with a line of its own.
class NoiseFilter {
 public:
  void filter(std::span<BYTE> luma, std::span<const BYTE> luma_above, std::span<const BYTE> luma_below,
              std::span<BYTE> chroma, std::span<const BYTE> chroma_above, std::span<const BYTE> chroma_below);

 private:
  std::array<BYTE, 914> original_{};
};

}  // namespace fotrixp
