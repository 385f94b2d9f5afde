// Colour negatives: the film's mask tints every level by its own amount. The acquisition gathers,
// per luma level, how much chroma the lines carry, and at the end takes that tint out of every
// sample and stretches the levels the film used to the whole range.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>

#include "frame/raw_frame.h"
#include "win/types.h"

namespace fotrixp {

class NegativeColour {
 public:
  static constexpr int kLevels = 256;

  void reset();
  // Gathers a stored line: luma samples and their chroma (even samples U, odd samples V).
  void add_line(std::span<const BYTE> luma, std::span<const BYTE> chroma);
  // Takes the tint out of every line of the store and stretches luma from [low, high] to
  // 64..224 (plane C too); `progress` is called after each line.
  void correct(FotrixRawFrame& store, int low, int high, const std::function<void()>& progress);

 private:
  // The mean U and V of each level: an empty level takes the last filled one's, then ten rounds
  // of a three-level mean.
  void compute_means();

  std::array<std::uint32_t, kLevels> count_u_{};
  std::array<std::uint32_t, kLevels> count_v_{};
  std::array<std::int64_t, kLevels> sum_u_{};
  std::array<std::int64_t, kLevels> sum_v_{};
  std::array<double, kLevels> mean_u_{};
  std::array<double, kLevels> mean_v_{};
};

}  // namespace fotrixp
