/*
 * Works out, for one pair of source and output widths, which samples feed each output pixel and
 * with what integer weights, then repacks them for vector code. Build fills one shared tap list
 * with a span per pixel, BuildDense turns the spans into fixed-length rows of 16-bit weights, and
 * BuildBytes lays those rows out as shuffles and permutes. Each stage reads what the one before it
 * stored, so their order matters.
 */
#include "process/horizontal_plan.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <utility>

#include "process/process_tables.h"

namespace fotrixp {
namespace {

constexpr int kLanczosLobes = 5;

// At z = 0 the quotient would be 0/0, and the NaN would spread through the total to every weight
// of the pixel.
double Sinc(double z) { return z == 0.0 ? 1.0 : std::sin(std::numbers::pi * z) / (std::numbers::pi * z); }

double Lanczos(double z) { return std::abs(z) < kLanczosLobes ? Sinc(z) * Sinc(z / kLanczosLobes) : 0.0; }

// Taps beyond either end are mirrored back into the line; a line shorter than the reach is
// clamped as well, so no tap ever leaves it.
int Mirror(int i, int size) {
  // The left end reflects around sample 0, the right end repeats the last sample: with size 10, -2
  // becomes 2, 10 becomes 9 and 11 becomes 8. Both folds can apply in turn: with size 3, -5
  // becomes 5, then 0.
  if (i < 0) i = -i;
  if (i >= size) i = 2 * size - i - 1;
  return std::clamp(i, 0, size - 1);
}

}  // namespace

// Taps join the newest span, so a pixel's span must be pushed before its taps and completed before
// the next one.
void HorizontalPlan::Add(int index, long long weight) {
  indices_.push_back(index);
  weights_.push_back(std::int32_t(weight));
  ++spans_.back().count;
}

void HorizontalPlan::Build(int source, int width, bool lanczos) {
  if (source == source_ && width == width_ && lanczos == lanczos_ && !spans_.empty()) return;
  source_ = source;
  width_ = width;
  lanczos_ = lanczos;
  spans_.clear();
  indices_.clear();
  weights_.clear();
  // Rounded up, because a floor would lose exact multiples: for source 3, a sum of 3 would come
  // out as 0 instead of 1. The source width divides here, so it must be positive.
  reciprocal_ = ((std::uint64_t(1) << kReciprocalShift) + std::uint64_t(source) - 1) / std::uint64_t(source);
  kind_ = source == width ? Kind::kEqual : lanczos ? Kind::kLanczos : width < source ? Kind::kArea : Kind::kLagrange;
  for (int x = 0; x < width; ++x) {
    spans_.push_back({int(indices_.size()), 0});
    switch (kind_) {
      case Kind::kEqual:
        Add(x, kOne);
        break;
      case Kind::kLanczos: {
        const double centre = double(x) * source / width;
        // Shrinking stretches the kernel by the ratio: 3000 onto 1000 gives p = 3, so pixel 10 is
        // centred on 30 with candidates 15 to 45, the two ends weighing zero. Enlarging keeps p at
        // 1.
        const double p = std::max(1.0, double(source) / width);
        const int low = int(std::floor(centre - kLanczosLobes * p));
        const int high = int(std::ceil(centre + kLanczosLobes * p));
        std::vector<double> taps;
        double total = 0.0;
        for (int i = low; i <= high; ++i) {
          taps.push_back(Lanczos((centre - i) / p) / p);
          total += taps.back();
        }
        // Dividing by the total makes the weights sum to one before each is rounded separately.
        for (int i = low; i <= high; ++i)
          if (const double w = taps[std::size_t(i - low)] / total; w != 0.0)
            Add(Mirror(i, source), std::lround(w * kOne));
        break;
      }
      case Kind::kArea: {
        // Source sample j covers [j W, (j + 1) W), output pixel x covers [x S, (x + 1) S).
        const long long begin = static_cast<long long>(x) * source, end = begin + source;
        // With 5 samples onto 2 pixels, pixel 0 covers [0, 5) and takes samples 0, 1 and 2 with
        // weights 2, 2 and 1. A pixel's weights sum to the source width, hence the division in
        // Finish.
        for (long long j = begin / width; j * width < end; ++j) {
          const long long overlap = std::min(end, (j + 1) * width) - std::max(begin, j * width);
          if (overlap > 0) Add(int(j), overlap);
        }
        break;
      }
      case Kind::kLagrange: {
        const double position = double(x) * source / width;
        const int i = int(position);
        const std::array<double, 4> w = LagrangeWeights(position - i);
        // With 4 samples onto 8 pixels, pixel 1 sits at 0.5 and its taps -1, 0, 1, 2 become 0, 0,
        // 1, 2.
        for (int k = 0; k < 4; ++k) Add(std::clamp(i - 1 + k, 0, source - 1), std::lround(w[std::size_t(k)] * kOne));
        break;
      }
    }
  }
  BuildDense();
}

void HorizontalPlan::BuildDense() {
  window_ = stride_ = 0;
  first_.clear();
  dense_.clear();
  int window = 1;
  for (const Span& span : spans_) {
    if (span.count == 0) continue;
    const auto [low, high] = std::minmax_element(indices_.begin() + span.first, indices_.begin() + span.first + span.count);
    window = std::max(window, *high - *low + 1);
  }
  if (source_ <= 0) return;
  const int stride = (window + 7) / 8 * 8;
  first_.assign(spans_.size(), 0);
  dense_.assign(spans_.size() * std::size_t(stride), 0);
  std::vector<std::int32_t> combined(static_cast<std::size_t>(stride));
  for (std::size_t x = 0; x < spans_.size(); ++x) {
    const Span span = spans_[x];
    int low = source_;
    for (int k = 0; k < span.count; ++k) low = std::min(low, indices_[std::size_t(span.first + k)]);
    // The window stays inside the source; its reads past the end meet the padding's zeros.
    const int first = std::max(0, std::min(low, source_ - window));
    std::fill(combined.begin(), combined.end(), 0);
    for (int k = 0; k < span.count; ++k)
      combined[std::size_t(indices_[std::size_t(span.first + k)] - first)] += weights_[std::size_t(span.first + k)];
    for (int k = 0; k < stride; ++k) {
      const std::int32_t w = combined[std::size_t(k)];
      // An area weight can reach the output width, so a width above 32767 may not fit; one such
      // weight drops the dense form for the whole line.
      if (w < INT16_MIN || w > INT16_MAX) {
        first_.clear();
        dense_.clear();
        return;
      }
      dense_[x * std::size_t(stride) + std::size_t(k)] = std::int16_t(w);
    }
    first_[x] = first;
  }
  window_ = window;
  stride_ = stride;
  BuildBytes();
}

void HorizontalPlan::BuildBytes() {
  bases_.clear();
  shuffles_.clear();
  byte_weights_.clear();
  wide_bases_.clear();
  permutes_.clear();
  wide_weights_.clear();
  // Area sums need the 32-bit reciprocal the vector division multiplies by.
  if (window_ == 0 || window_ > 4 || width_ <= 0 || (kind_ == Kind::kArea && reciprocal_ > 0xFFFFFFFFu)) return;
  const std::size_t groups = std::size_t(width_ + 7) / 8;
  std::vector<int> bases(2 * groups);
  std::vector<std::int8_t> shuffles(64 * groups, std::int8_t(-128));
  std::vector<std::int16_t> weights(32 * groups, 0);
  for (std::size_t g = 0; g < groups; ++g)
    for (std::size_t half = 0; half < 2; ++half) {
      const int x0 = int(8 * g + 4 * half);
      // A half wholly past the width borrows the last pixel's base, so its load stays within the
      // padded line: with width 10, the half at 12 uses pixel 9's.
      const int base = first_[std::size_t(std::min(x0, width_ - 1))];
      bases[2 * g + half] = base;
      for (int i = 0; i < 4 && x0 + i < width_; ++i) {
        const int offset = first_[std::size_t(x0 + i)] - base;
        if (offset < 0 || offset + 4 > 16) return;
        // Register (i / 2), this half's lane, pixel (i % 2)'s four 16-bit taps.
        const std::size_t slot = 16 * (2 * g + std::size_t(i / 2)) + 8 * half + 4 * std::size_t(i % 2);
        for (int t = 0; t < 4; ++t) {
          shuffles[2 * slot + 2 * std::size_t(t)] = std::int8_t(offset + t);
          weights[slot + std::size_t(t)] = dense_[std::size_t(x0 + i) * std::size_t(stride_) + std::size_t(t)];
        }
      }
    }
  // Sixteen pixels reach at most 15 x 3 + 4 samples from the first one's window (a window of four
  // shrinks by less than three), inside the 64 loaded.
  const std::size_t wide_groups = std::size_t(width_ + 15) / 16;
  std::vector<int> wide_bases(wide_groups);
  std::vector<std::uint8_t> permutes(128 * wide_groups, 0);
  std::vector<std::int16_t> wide_weights(64 * wide_groups, 0);
  for (std::size_t g = 0; g < wide_groups; ++g) {
    const int x0 = int(16 * g);
    const int base = first_[std::size_t(x0)];
    wide_bases[g] = base;
    for (int i = 0; i < 16 && x0 + i < width_; ++i) {
      const int offset = first_[std::size_t(x0 + i)] - base;
      if (offset < 0 || offset + 4 > 64) return;
      for (std::size_t r = 0; r < 2; ++r)
        for (std::size_t t = 0; t < 2; ++t) {
          permutes[128 * g + 64 * r + 4 * std::size_t(i) + 2 * t] = std::uint8_t(offset + int(2 * r + t));
          wide_weights[64 * g + 32 * r + 2 * std::size_t(i) + t] =
              dense_[std::size_t(x0 + i) * std::size_t(stride_) + 2 * r + t];
        }
    }
  }
  // Stored only once both layouts have succeeded, so an early return above leaves neither.
  bases_ = std::move(bases);
  shuffles_ = std::move(shuffles);
  byte_weights_ = std::move(weights);
  wide_bases_ = std::move(wide_bases);
  permutes_ = std::move(permutes);
  wide_weights_ = std::move(wide_weights);
}

}  // namespace fotrixp
