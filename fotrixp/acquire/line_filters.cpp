/*
 * Gathers line levels for a frame's high, low and median, and smooths a stored line against its
 * neighbours. The statistics build up through add() until reset(), while the filter keeps nothing
 * from one line to the next.
 */
#include "acquire/line_filters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace fotrixp {
namespace {

constexpr std::int16_t kResetLow = 224, kResetHigh = 64, kResetMedian = 144;
constexpr int kMostThreshold = 128;
constexpr int kThresholdBase = 96;

int chroma_at(std::span<const BYTE> chroma, std::size_t x) { return std::int8_t(chroma[x]); }

}  // namespace

void LevelStatistics::reset() {
  window_.fill(0);
  filled_ = next_ = sum_ = 0;
  histogram_.fill(0);
  count_ = 0;
  // The extremes start crossed over, so high can only rise from 64 and low only fall from 224: a
  // frame of nothing but level 20 ends with high 64 and low 20.
  high_ = kResetHigh;
  low_ = kResetLow;
}

void LevelStatistics::add(int level) {
  level = std::clamp(level, 0, 255);
  ++histogram_[std::size_t(level)];
  ++count_;
  if (filled_ == kWindow) sum_ -= window_[std::size_t(next_)];
  window_[std::size_t(next_)] = level;
  sum_ += level;
  next_ = (next_ + 1) % kWindow;
  filled_ = std::min(filled_ + 1, kWindow);
  // Until the window is full the mean covers just the lines seen so far.
  const auto mean = std::int16_t(sum_ / filled_);
  high_ = std::max(high_, mean);
  low_ = std::min(low_, mean);
}

std::int16_t LevelStatistics::median() const {
  if (count_ == 0) return kResetMedian;
  std::uint32_t seen = 0;
  for (std::size_t level = 0; level < histogram_.size(); ++level) {
    seen += histogram_[level];
    if (2 * seen >= count_) return std::int16_t(level);
  }
  return 255;
}

void NoiseFilter::filter(std::span<BYTE> luma, std::span<const BYTE> above, std::span<const BYTE> below,
                         std::span<BYTE> chroma, std::span<const BYTE> chroma_above,
                         std::span<const BYTE> chroma_below) {
  const std::size_t n = std::min({luma.size(), above.size(), below.size(), chroma.size(), original_.size()});
  // The copy keeps samples already smoothed on the left from feeding into the next ones.
  std::memcpy(original_.data(), luma.data(), n);
  for (std::size_t x = 1; x + 1 < n; ++x) {
    const int l = above[x - 1] + 2 * above[x] + above[x + 1] + 2 * original_[x - 1] + 4 * original_[x] +
                  2 * original_[x + 1] + below[x - 1] + 2 * below[x] + below[x + 1];
    // In sixteenths of a level: smoothing ends at a difference of 6 levels, or up to 8 where
    // chroma is strong.
    const int h = std::min(
        kMostThreshold,
        (std::abs(chroma_at(chroma, x - 1) + chroma_at(chroma, x + 1)) + 2 * std::abs(chroma_at(chroma, x))) / 2 +
            kThresholdBase);
    const int sample = original_[x];
    const int m = std::abs(16 * sample - l);
    // The nearer the sample is to the mean, the more it takes of it: sample 100 with l = 1536
    // (mean 96) and h = 96 has m = 64 and becomes 98.
    if (m < h) luma[x] = BYTE((l * (h - m) + 16 * sample * m) / (16 * h));
  }
  // Chroma is averaged last because the threshold above reads it unaveraged.
  const std::size_t c = std::min({chroma.size(), chroma_above.size(), chroma_below.size()});
  for (std::size_t x = 0; x < c; ++x) {
    const int mean = (chroma_at(chroma_above, x) + chroma_at(chroma_below, x) + 2 * chroma_at(chroma, x)) / 4;
    chroma[x] = BYTE(std::int8_t(mean));
  }
}

}  // namespace fotrixp
