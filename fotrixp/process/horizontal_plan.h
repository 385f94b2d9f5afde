// How a processed line's source samples become its W output pixels: per output pixel a list of
// source taps and integer weights, worked out once per geometry, so every line of a picture is
// a weighted sum per pixel. Four ways: one sample per pixel (equal widths), Lanczos-5 over
// mirrored taps, area averaging when shrinking, 4-point Lagrange when enlarging.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace fotrixp {

class HorizontalPlan {
 public:
  enum class Kind { kEqual, kLanczos, kArea, kLagrange };

  // `source` samples onto `width` pixels; Lanczos only when `lanczos` and the widths differ.
  void Build(int source, int width, bool lanczos);

  Kind kind() const { return kind_; }
  // Whether the dense form below exists: every pixel's taps within `window` samples and every
  // combined weight within 16 bits.
  bool dense() const { return window_ > 0; }
  int source() const { return source_; }
  int width() const { return width_; }

  // One output pixel from the source sequence (values 0..255), clamped to 0..255.
  int Apply(std::span<const int> values, int x) const {
    const Span span = spans_[std::size_t(x)];
    const int* index = indices_.data() + span.first;
    const std::int32_t* weight = weights_.data() + span.first;
    std::int32_t sum = 0;
    for (int k = 0; k < span.count; ++k) sum += weight[k] * values[std::size_t(index[k])];
    return Finish(sum);
  }
  // Every pixel of the line at once through the dense form, the same values as Apply: `values`
  // holds the source samples followed by at least kPadding zeros. SSE2 four pixels at a time,
  // or with `avx2` (only where the processor has it) eight.
  static constexpr int kPadding = 16;
  void ApplyLine(std::span<const std::int16_t> values, std::span<int> out, bool avx2 = false) const;

  // Whether the byte form below exists: every pixel's window at most four samples, and the
  // windows of each four neighbouring pixels inside sixteen samples from the first one's.
  bool bytes() const { return !bases_.empty(); }
  // Every pixel of the line from byte samples through the byte form (AVX2, only where the
  // processor has it), the same values as Apply. Each sequence holds the source samples followed
  // by at least kBytePadding readable bytes; each output the width rounded up to sixteen. The
  // second sequence, when given, goes through the same taps (the two colour differences).
  static constexpr int kBytePadding = 64;
  void ApplyBytesAvx2(const std::uint8_t* first, std::uint8_t* out_first, const std::uint8_t* second = nullptr,
                      std::uint8_t* out_second = nullptr) const;
  // The same sixteen pixels at a time, each sixteen from one load of 64 samples spread by byte
  // permutes (AVX-512, only where Avx512Available()).
  void ApplyBytesAvx512(const std::uint8_t* first, std::uint8_t* out_first, const std::uint8_t* second = nullptr,
                        std::uint8_t* out_second = nullptr) const;

  // The same pixel of two sequences (the two colour differences share their taps).
  void ApplyPair(std::span<const int> first, std::span<const int> second, int x, int& out_first,
                 int& out_second) const {
    const Span span = spans_[std::size_t(x)];
    const int* index = indices_.data() + span.first;
    const std::int32_t* weight = weights_.data() + span.first;
    std::int32_t a = 0, b = 0;
    for (int k = 0; k < span.count; ++k) {
      a += weight[k] * first[std::size_t(index[k])];
      b += weight[k] * second[std::size_t(index[k])];
    }
    out_first = Finish(a);
    out_second = Finish(b);
  }

 private:
  int Finish(std::int32_t sum) const {
    // Area sums are never negative: divided by the source width through its reciprocal.
    const std::int32_t value = kind_ == Kind::kArea
                                   ? std::int32_t((std::uint64_t(std::uint32_t(sum)) * reciprocal_) >> kReciprocalShift)
                                   : (sum + kOne / 2) >> kShift;
    return value < 0 ? 0 : value > 255 ? 255 : value;
  }

  static constexpr int kShift = 14;
  // floor(n x reciprocal / 2^40) is floor(n / S) for every n below 2^40 / S, far above any sum.
  static constexpr int kReciprocalShift = 40;
  static constexpr int kOne = 1 << kShift;
  struct Span {
    int first = 0;
    int count = 0;
  };
  void Add(int index, long long weight);
  void BuildDense();
  void BuildBytes();
  // ApplyLine's eight-pixel form; returns the pixels it did (a multiple of eight from 0).
  int ApplyLineAvx2(const std::int16_t* values, int* out) const;

  Kind kind_ = Kind::kEqual;
  int source_ = 0;
  int width_ = 0;
  bool lanczos_ = false;
  std::uint64_t reciprocal_ = 0;
  std::vector<Span> spans_;
  std::vector<int> indices_;
  std::vector<std::int32_t> weights_;
  // The dense form: pixel x sums `stride_` weights (the window, padded to a multiple of 8 with
  // zeros) over the samples from first_[x]; taps that fall on one sample are added together.
  int window_ = 0;
  int stride_ = 0;
  std::vector<int> first_;
  std::vector<std::int16_t> dense_;
  // The byte form, per eight pixels: where each half of a register loads its sixteen samples,
  // then two shuffles spreading them into 16-bit taps (pixels 0, 1 of each half, then 2, 3), and
  // the two matching rows of weights. Shuffle bytes of -128 give zero.
  std::vector<int> bases_;
  std::vector<std::int8_t> shuffles_;
  std::vector<std::int16_t> byte_weights_;
  // Its sixteen-pixel form: per sixteen pixels where the 64 samples load from, two permutes
  // giving every pixel's taps 0, 1 and then 2, 3 as 16-bit lanes (odd bytes zeroed), and the two
  // matching rows of weights, so that the two products add up lane by lane.
  std::vector<int> wide_bases_;
  std::vector<std::uint8_t> permutes_;
  std::vector<std::int16_t> wide_weights_;
};

}  // namespace fotrixp
