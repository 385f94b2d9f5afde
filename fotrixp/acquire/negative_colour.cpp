/*
 * Builds a table of mean chroma for each luma level and subtracts it from the stored picture.
 * Lines are gathered with add_line first; correct() then derives the means from the sums and
 * rewrites the store in place. Sums persist until reset(), so a new picture needs one before its
 * first line.
 */
#include "acquire/negative_colour.h"

#include <algorithm>
#include <cmath>

namespace fotrixp {
namespace {

constexpr int kSmoothingRounds = 10;
constexpr int kStretchBlack = 64;
constexpr int kStretchRange = 160;
constexpr int kMostStretchedRange = 128;

void fill_and_smooth(const std::array<std::uint32_t, 256>& count, const std::array<std::int64_t, 256>& sum,
                     std::array<double, 256>& mean) {
  // Levels below the first filled one take its values too.
  double last = 0.0;
  // With no line gathered no level is filled, the means stay 0 and no tint is removed.
  for (std::size_t i = 0; i < mean.size(); ++i) {
    if (count[i] > 0) {
      last = double(sum[i]) / double(count[i]);
      break;
    }
  }
  for (std::size_t i = 0; i < mean.size(); ++i) {
    if (count[i] > 0) last = double(sum[i]) / double(count[i]);
    mean[i] = last;
  }
  std::array<double, 256> previous{};
  for (int round = 0; round < kSmoothingRounds; ++round) {
    // Each round reads a copy of the last one, so a level does not see neighbours already smoothed
    // in the same round. At the ends the level itself stands in for the missing neighbour.
    previous = mean;
    for (std::size_t i = 0; i < mean.size(); ++i) {
      const double below = previous[i == 0 ? 0 : i - 1];
      const double above = previous[i + 1 == mean.size() ? i : i + 1];
      mean[i] = (below + previous[i] + above) / 3.0;
    }
  }
}

}  // namespace

void NegativeColour::reset() { *this = NegativeColour(); }

void NegativeColour::add_line(std::span<const BYTE> luma, std::span<const BYTE> chroma) {
  const std::size_t count = std::min(luma.size(), chroma.size());
  for (std::size_t i = 0; i < count; ++i) {
    const BYTE level = luma[i];
    const int c = std::int8_t(chroma[i]);
    if (i & 1) {
      ++count_v_[level];
      sum_v_[level] += c;
    } else {
      ++count_u_[level];
      sum_u_[level] += c;
    }
  }
}

void NegativeColour::compute_means() {
  fill_and_smooth(count_u_, sum_u_, mean_u_);
  fill_and_smooth(count_v_, sum_v_, mean_v_);
}

void NegativeColour::correct(FotrixRawFrame& store, int low, int high, const std::function<void()>& progress) {
  compute_means();
  const int range = high - low;
  // A film that already spans most of the range keeps its levels.
  const bool stretch = range > 0 && range <= kMostStretchedRange;
  auto stretched = [&](int y) {
    // With low 80 and high 180, level 130 becomes 64 + 50 * 160 / 100 = 144. Levels outside
    // low..high are stretched too and limited to 0..255.
    return stretch ? std::clamp(kStretchBlack + (y - low) * kStretchRange / range, 0, 255) : y;
  };
  // Chroma is scaled by the same factor as luma, here 1.6, so saturation keeps pace with contrast.
  auto scaled = [&](double c) { return stretch ? c * kStretchRange / range : c; };
  for (int line = 0; line < store.line_count(); ++line) {
    BYTE* luma = store.plane_a(line);
    BYTE* chroma = store.plane_b(line);
    for (int i = 0; i < kFotrixLineLength; ++i) {
      // The means are indexed by the level as gathered, so the luma sample may be stretched only
      // after its chroma has been corrected.
      const double mean = (i & 1) ? mean_v_[luma[i]] : mean_u_[luma[i]];
      const double c = std::clamp(double(std::int8_t(chroma[i])) - mean, -127.0, 127.0);
      chroma[i] = BYTE(std::int8_t(std::clamp(std::lround(scaled(c)), -127l, 127l)));
      luma[i] = BYTE(stretched(luma[i]));
    }
    if (store.has_plane_c()) {
      BYTE* second = store.plane_c(line);
      for (int i = 0; i < kFotrixLineLength; ++i) second[i] = BYTE(stretched(second[i]));
    }
    if (progress) progress();
  }
}

}  // namespace fotrixp
