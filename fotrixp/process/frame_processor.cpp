/*
 * Turns a stored frame into 24-bit output lines, one per call. Prepare must run first: it builds
 * the curves and tables, works out the crop, sizes the buffers and chooses the code path.
 * ProduceLine then obtains luma and chroma for one output line, either from the nearest source
 * line or interpolated between four, applies the luma, sharpening and chroma stages that are
 * switched on, resamples to the output width and converts to pixels. The stages pass their data
 * through member buffers, so one object can work on only one line at a time.
 */
#include "process/frame_processor.h"

#include <algorithm>
#include <cstring>

#include "frame/raw_frame.h"
#include "norv/vector_paths.h"
#include "process/process_simd.h"

namespace fotrixp {
namespace {

constexpr int kLine = kFotrixLineLength;
constexpr int kFieldLines = 280;
constexpr int kKernelPhases = 30;

// A setting of zero switches its stage off; with all five at zero, samples go to the resampler
// unmapped.
int Flags(const FotrixProcessSettings& s) {
  return (s.tint || s.saturation ? FrameProcessor::kFlagChroma : 0) |
         (s.brightness || s.contrast ? FrameProcessor::kFlagLuma : 0) |
         (s.sharpness ? FrameProcessor::kFlagSharpen : 0);
}

// Compares raw bytes, padding included; a difference in padding alone merely costs a rebuild.
bool SameSettings(const FotrixProcessSettings& a, const FotrixProcessSettings& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

// Lines outside the frame repeat its first or last line. The frame must have at least one line,
// since clamp needs an upper bound not below 0.
int ClampLine(const FotrixRawFrame& store, int line) { return std::clamp(line, 0, store.line_count() - 1); }

int Signed(BYTE sample) { return std::int8_t(sample); }

// The chroma of plane B at position p, positions beyond the line taken from its ends.
int ChromaAt(const std::vector<int>& chroma, int p) { return chroma[std::size_t(std::clamp(p, 0, kLine - 1))]; }

// The other component at position p: the mean of its two neighbours, one of them at a line end.
int OtherComponent(const std::vector<int>& chroma, int p) {
  // At p = 0 both indices become 1, so the mean is simply that one neighbour; the last position
  // works the same way.
  const int before = p > 0 ? p - 1 : p + 1;
  const int after = p < kLine - 1 ? p + 1 : p - 1;
  return (chroma[std::size_t(before)] + chroma[std::size_t(after)]) / 2;
}

}  // namespace

// The order matters: the colour tables come before the wide copies filled from them, the geometry
// before the resampling plans, and the plans before the choice of the byte path.
void FrameProcessor::Prepare(const ProcessInputs& inputs, const FotrixRawFrame& store) {
  const FotrixProcessSettings& s = inputs.settings;
  flags_ = Flags(s);
  if (flags_ && (!built_settings_ || !SameSettings(*built_settings_, s) || built_median_ != store.level_median)) {
    // The luma curve is centred on the frame's median, so a new frame rebuilds it as well.
    const int gain = ContrastGain(s.contrast);
    // The contrast gain goes into the sharpening tables too, so a change of contrast has to
    // rebuild both.
    BuildLumaCurve(luma_curve_, store.level_median, gain, s.brightness);
    BuildSharpenTables(sharpen_, s.sharpness, gain);
    BuildChromaTables(chroma_, s.tint, s.saturation);
    built_settings_ = s;
    built_median_ = store.level_median;
  }
  // White is held to at least 221, which keeps the divisor in Build at 157 or more and the scaled
  // terms within 16 bits. A colour setting of 0 gives a gain of 1.0, and 50 gives 2.0.
  colour_tables_.Build(std::max<int>(221, store.level_high), FotrixColorTables::kBlack, GammaExponent(s.gamma),
                       store.negative, (s.red + 50) * 0.02, (s.green + 50) * 0.02, (s.blue + 50) * 0.02);

  filter_ = inputs.filter;
  width_ = s.width;
  height_ = s.height;
  // Crops count lines of one field and are doubled when the frame holds two. With crop_top 10 and
  // crop_bottom 6, two fields give top = 24 and 524 source lines; one field gives 12 and 262.
  const int fields = store.line_count() > kFieldLines ? 2 : 1;
  geometry_.top = (inputs.crop_top + 2) * fields;
  geometry_.bottom = inputs.crop_bottom * fields;
  geometry_.source_lines = std::max(1, (kFieldLines - inputs.crop_top - 2 - inputs.crop_bottom) * fields);
  if (store.has_plane_c()) {
    geometry_.left = inputs.crop_left;
    geometry_.right = inputs.crop_right + 1;
  } else {
    geometry_.left = inputs.crop_left + 8;
    geometry_.right = inputs.crop_right + 8;
  }
  // The device refuses crops that leave nothing; whatever reaches here still keeps a column.
  geometry_.left = std::clamp(geometry_.left, 0, kLine - 1);
  // Bounded by what the left edge has left over, so that at least one column remains and no count
  // below is zero.
  geometry_.right = std::clamp(geometry_.right, 0, kLine - 1 - geometry_.left);

  const int columns = kLine - geometry_.left - geometry_.right;
  chroma_start_ = geometry_.left;
  // With 700 columns and a width of 80, the step is (700 - 160) / 320 * 4 + 1 = 5, leaving 140
  // samples. The step exceeds 1 once there are six columns per output pixel, and at least width_
  // samples always remain for the plan.
  if (Fast()) {
    // Shrinking a lot first takes every q-th sample (q odd, so U and V still alternate).
    step_ = width_ < kLine ? (columns - 2 * width_) / (4 * width_) * 4 + 1 : 1;
    luma_start_ = geometry_.left;
    luma_count_ = columns / step_;
    chroma_count_ = luma_count_;
  } else {
    step_ = 1;
    // Interpolated luma has two samples per column, plane A's sample i lying at 2 * i, so start
    // and count double while chroma keeps its own.
    luma_start_ = 2 * geometry_.left;
    luma_count_ = 2 * columns;
    chroma_count_ = columns;
  }
  const bool lanczos = filter_ == 2;
  luma_plan_.Build(luma_count_, width_, lanczos);
  chroma_plan_.Build(chroma_count_, width_, lanczos);

  // MapLuma takes its sample count from the size of these lines, so the size must match the
  // density of the path in use.
  const std::size_t density = Fast() ? kLine : 2 * kLine;
  for (auto& line : luma_) line.assign(density, 0);
  mapped_.assign(density, 0);
  chroma_line_.assign(kLine, 0);
  mapped_chroma_.assign(kLine, 0);
  luma_sequence_.assign(std::size_t(luma_count_), 0);
  u_sequence_.assign(std::size_t(chroma_count_), 0);
  v_sequence_.assign(std::size_t(chroma_count_), 0);
  luma_samples_.assign(std::size_t(luma_count_ + HorizontalPlan::kPadding), 0);
  u_samples_.assign(std::size_t(chroma_count_ + HorizontalPlan::kPadding), 0);
  v_samples_.assign(std::size_t(chroma_count_ + HorizontalPlan::kPadding), 0);
  luma_out_.assign(std::size_t(width_), 0);
  u_out_.assign(std::size_t(width_), 0);
  v_out_.assign(std::size_t(width_), 0);
  midpoint_.Build(0.5);
  vector_ = norv::vector_paths();
  vertical_simd_ = vector_ && Avx2Available();
  // Filled from the tables just built; doing this earlier would convert with the previous frame's
  // white level and gains.
  if (vertical_simd_) wide_tables_.Fill(colour_tables_);
  // The byte path copies its luma as one unbroken run, hence the step of 1. Plans of kind kEqual
  // are left out because Horizontal pairs their chroma samples in its own way.
  fast_bytes_ = Fast() && vertical_simd_ && step_ == 1 && luma_plan_.bytes() && chroma_plan_.bytes() &&
                chroma_plan_.kind() != HorizontalPlan::Kind::kEqual;
  if (fast_bytes_) {
    luma_bytes_.assign(std::size_t(luma_count_ + HorizontalPlan::kBytePadding), 0);
    u_bytes_.assign(std::size_t(chroma_count_ + HorizontalPlan::kBytePadding), 0);
    v_bytes_.assign(std::size_t(chroma_count_ + HorizontalPlan::kBytePadding), 0);
    chroma_bytes_.assign(kLine, 0);
    // Rounded up to sixteen pixels for the byte form's stores.
    const std::size_t outputs = std::size_t(width_ + 15) / 16 * 16;
    luma_pixels_.assign(outputs, 0);
    u_pixels_.assign(outputs, 0);
    v_pixels_.assign(outputs, 0);
    avx512_ = Avx512Available();
    // The AVX-512 conversion adds its terms in 16-bit lanes, so it is used just when the sums fit;
    // otherwise the resampling may still use AVX-512 and the conversion falls back to AVX2.
    convert_avx512_ = avx512_ && SumsFitWords(colour_tables_);
  }
  // A line kept from before was made with the old settings, and the store's address alone would
  // not tell it apart.
  kept_ = false;
  evens_.assign(kLine, 0);
  odds_.assign(kLine, 0);
}

// Writes width_ * 3 bytes. Prepare must have been called for this store, as the geometry and
// curves are taken from it.
void FrameProcessor::ProduceLine(const FotrixRawFrame& store, int y, BYTE* bgr) {
  if (Fast()) return ProduceFast(store, y, bgr);
  VerticalInterpolated(store, y);
  if (flags_ & (kFlagLuma | kFlagSharpen)) MapLuma();
  if (flags_ & kFlagChroma) MapChroma();
  Horizontal(bgr);
}

int FrameProcessor::FastLine(const FotrixRawFrame& store, int y) const {
  const int lines = geometry_.source_lines;
  // MulDiv(y, lines, height): rounded to nearest.
  return ClampLine(store, int((2LL * y * lines + height_) / (2LL * height_)) + geometry_.top);
}

void FrameProcessor::ProduceFast(const FotrixRawFrame& store, int y, BYTE* bgr) {
  const int line = FastLine(store, y);
  const std::size_t bytes = std::size_t(width_) * 3;
  // Reuse needs the directly following output line, the same source line and the same store; lines
  // asked for in another order are computed afresh.
  const bool repeat = kept_ && y == kept_y_ + 1 && line == kept_line_ && &store == kept_store_;
  if (repeat) {
    std::copy_n(kept_bgr_.data(), bytes, bgr);
  } else if (fast_bytes_) {
    FastBytes(store, line, bgr);
  } else {
    VerticalFast(store, line);
    if (flags_ & (kFlagLuma | kFlagSharpen)) MapLuma();
    if (flags_ & kFlagChroma) MapChroma();
    Horizontal(bgr);
  }
  // The output is kept only if the next line will need it, which spares the copy when shrinking.
  kept_ = y + 1 < height_ && FastLine(store, y + 1) == line;
  if (!kept_) return;
  // On a repeat the buffer already holds these bytes; just kept_y_ has to move on, so that a run
  // of three or more equal lines continues.
  if (!repeat) kept_bgr_.assign(bgr, bgr + bytes);
  kept_y_ = y;
  kept_line_ = line;
  kept_store_ = &store;
}

// Fills luma_[1], and for sharpening also luma_[0] and luma_[2] with the lines above and below. At
// the frame's edge the line serves as its own neighbour.
void FrameProcessor::VerticalFast(const FotrixRawFrame& store, int line) {
  const bool sharpen = flags_ & kFlagSharpen;
  for (int k = 0; k < 3; ++k) {
    if (k != 1 && !sharpen) continue;
    const BYTE* a = store.plane_a(ClampLine(store, line + k - 1));
    std::copy(a, a + kLine, luma_[std::size_t(k)].begin());
  }
  const BYTE* b = store.plane_b(line);
  std::transform(b, b + kLine, chroma_line_.begin(), Signed);
}

// Fractions that are whole thirtieths are cached: 3/10 becomes entry 9, while 1/7 is built anew in
// temporary_. The numerator must be below the denominator, which keeps the entry under 30. A
// reference to temporary_ holds good only until the next uncached fraction.
const LagrangeKernel& FrameProcessor::KernelFor(int numerator, int denominator) {
  if ((static_cast<long long>(numerator) * kKernelPhases) % denominator == 0) {
    auto& cached = kernels_[std::size_t(static_cast<long long>(numerator) * kKernelPhases / denominator)];
    if (!cached) {
      cached.emplace();
      BuildKernel(*cached, double(numerator) / denominator);
    }
    return *cached;
  }
  BuildKernel(temporary_, double(numerator) / denominator);
  return temporary_;
}

void FrameProcessor::BuildKernel(LagrangeKernel& kernel, double t) const {
  if (vertical_simd_) BuildKernelAvx2(kernel, t);
  else kernel.Build(t);
}

// Writes a line of double density from source lines base - 1 to base + 2. Even positions come from
// plane A; odd ones come from plane C or, without it, from midpoints between the even ones.
void FrameProcessor::InterpolateLuma(const FotrixRawFrame& store, int base, const LagrangeKernel& kernel,
                                     std::vector<int>& out) {
  const BYTE* a[4];
  const BYTE* c[4] = {};
  for (int k = 0; k < 4; ++k) {
    const int line = ClampLine(store, base - 1 + k);
    a[k] = store.plane_a(line);
    if (store.has_plane_c()) c[k] = store.plane_c(line);
  }
  if (vertical_simd_) {
    InterpolateSamplesAvx2(kernel, a, 0, 0, evens_.data(), kLine);
    if (store.has_plane_c()) InterpolateSamplesAvx2(kernel, c, 0, 0, odds_.data(), kLine);
    else MidpointsAvx2(midpoint_, evens_.data(), odds_.data(), kLine);
    // The vector routines work on unbroken runs, so the two halves are woven together afterwards.
    for (int i = 0; i < kLine; ++i) {
      out[std::size_t(2 * i)] = evens_[std::size_t(i)];
      out[std::size_t(2 * i + 1)] = odds_[std::size_t(i)];
    }
    return;
  }
  // All even positions must be written before the midpoints are formed, because each midpoint
  // reads up to two even samples ahead.
  for (int i = 0; i < kLine; ++i) out[std::size_t(2 * i)] = kernel.Apply(a[0][i], a[1][i], a[2][i], a[3][i]);
  if (store.has_plane_c()) {
    // The second luma plane was sampled between the first one's samples.
    for (int i = 0; i < kLine; ++i) out[std::size_t(2 * i + 1)] = kernel.Apply(c[0][i], c[1][i], c[2][i], c[3][i]);
    return;
  }
  auto even = [&out](int i) { return out[std::size_t(2 * std::clamp(i, 0, kLine - 1))]; };
  for (int i = 0; i < kLine; ++i)
    out[std::size_t(2 * i + 1)] = midpoint_.Apply(even(i - 1), even(i), even(i + 1), even(i + 2));
}

void FrameProcessor::VerticalInterpolated(const FotrixRawFrame& store, int y) {
  const int lines = geometry_.source_lines;
  // Spreading height_ - 1 steps over lines - 1 makes the first and last output lines fall exactly
  // on the first and last source lines. With 524 lines and a height of 101, y = 50 gives 26150 /
  // 100: base 261 plus top, fraction 50/100, cached kernel 15. The maximum guards a height of 1.
  const int denominator = std::max(1, height_ - 1);
  const long long position = static_cast<long long>(y) * (lines - 1);
  const int base = int(position / denominator) + geometry_.top;
  const LagrangeKernel& kernel = KernelFor(int(position % denominator), denominator);
  InterpolateLuma(store, base, kernel, luma_[1]);
  // Shifting the base by one line with the same kernel gives the lines above and below at the same
  // fraction.
  if (flags_ & kFlagSharpen) {
    InterpolateLuma(store, base - 1, kernel, luma_[0]);
    InterpolateLuma(store, base + 1, kernel, luma_[2]);
  }
  const BYTE* b[4];
  for (int k = 0; k < 4; ++k) b[k] = store.plane_b(ClampLine(store, base - 1 + k));
  // Chroma is signed: interpolated with an offset of 128.
  if (vertical_simd_) return InterpolateSamplesAvx2(kernel, b, 0x80, 128, chroma_line_.data(), kLine);
  // Flipping the top bit adds 128 to a signed byte: -3 is stored as 0xFD and becomes 125, and
  // subtracting 128 from the result restores the sign.
  for (int i = 0; i < kLine; ++i)
    chroma_line_[std::size_t(i)] = kernel.Apply(b[0][i] ^ 0x80, b[1][i] ^ 0x80, b[2][i] ^ 0x80, b[3][i] ^ 0x80) - 128;
}

// Maps luma_[1] into mapped_. With sharpening on, luma_[0] and luma_[2] must hold the neighbouring
// lines as well; the brightness and contrast curve is applied last, to the sharpened value.
void FrameProcessor::MapLuma() {
  const std::vector<int>& line = luma_[1];
  const int size = int(line.size());
  if (!(flags_ & kFlagSharpen)) {
    for (int i = 0; i < size; ++i) mapped_[std::size_t(i)] = LumaLevel(luma_curve_[std::size_t(line[std::size_t(i)])]);
    return;
  }
  if (vector_) return SharpenByColumns();
  // 3 x 5 neighbourhood with the centre counted twice: a total weight of 16.
  auto column = [this, size](int i) {
    const std::size_t at = std::size_t(std::clamp(i, 0, size - 1));
    return luma_[0][at] + luma_[1][at] + luma_[2][at];
  };
  // In a flat area of 100, t is 1600 and u is 0, so the s table is skipped. A sample of 120 among
  // 100s gives t = 1640, mean entry 102 and u = (1920 - 1640) / 8 = 35.
  for (int i = 0; i < size; ++i) {
    const int g = line[std::size_t(i)];
    int t = g;
    for (int dx = -2; dx <= 2; ++dx) t += column(i + dx);
    const int u = std::clamp((16 * g - t) / 8, -128, 127);
    const int v = sharpen_.mean[std::size_t(t / 16)] + sharpen_.centre[std::size_t(g)] +
                  (u != 0 ? sharpen_.s[std::size_t(u + 128)] : 0);
    // v is in sixteenths of a level: 1640 gives index 102. Anything up to 1023, negative values
    // included, is held at 64, and 4096 or more at 255.
    const int index = v <= 1023 ? 64 : v < 4096 ? v >> 4 : 255;
    mapped_[std::size_t(i)] = LumaLevel(luma_curve_[std::size_t(index)]);
  }
}

// Computes what MapLuma's sharpening loop computes, so the arithmetic of the two must change
// together.
void FrameProcessor::SharpenByColumns() {
  const int size = int(luma_[1].size());
  // Column sums of the three lines, two repeated at each end, then each window of five: loops
  // the compiler vectorises, where MapLuma sums fifteen samples for every one.
  columns_.resize(std::size_t(size + 4));
  const int* above = luma_[0].data();
  const int* line = luma_[1].data();
  const int* below = luma_[2].data();
  // Two places in, so that indices -2 to size + 1 stay inside the buffer.
  int* column = columns_.data() + 2;
  for (int i = 0; i < size; ++i) column[i] = above[i] + line[i] + below[i];
  // The ends can be repeated only once the sums are complete; this matches the clamped positions
  // in MapLuma.
  column[-2] = column[-1] = column[0];
  column[size] = column[size + 1] = column[size - 1];
  windows_.resize(std::size_t(size));
  int* window = windows_.data();
  for (int i = 0; i < size; ++i) window[i] = column[i - 2] + column[i - 1] + column[i] + column[i + 1] + column[i + 2];
  for (int i = 0; i < size; ++i) {
    const int g = line[i], t = g + window[i];
    const int u = std::clamp((16 * g - t) / 8, -128, 127);
    const int v = sharpen_.mean[std::size_t(t / 16)] + sharpen_.centre[std::size_t(g)] +
                  (u != 0 ? sharpen_.s[std::size_t(u + 128)] : 0);
    const int index = v <= 1023 ? 64 : v < 4096 ? v >> 4 : 255;
    mapped_[std::size_t(i)] = LumaLevel(luma_curve_[std::size_t(index)]);
  }
}

// Writes to a second buffer because each position reads its unmapped neighbours. The tables'
// values are in sixteenths, and the clamp keeps the result within a signed byte, which FastBytes
// relies on.
void FrameProcessor::MapChroma() {
  for (int i = 0; i < kLine; ++i) {
    const int own = chroma_line_[std::size_t(i)];
    const int other = OtherComponent(chroma_line_, i);
    // Even positions carry U, odd ones V: a rotation by the tint, scaled by the saturation.
    const int value = i % 2 == 0 ? chroma_.c1[std::size_t(own + 128)] - chroma_.c2[std::size_t(other + 128)]
                                 : chroma_.c2[std::size_t(other + 128)] + chroma_.c1[std::size_t(own + 128)];
    mapped_chroma_[std::size_t(i)] = std::clamp(value / 16, -127, 127);
  }
}

void FrameProcessor::Horizontal(BYTE* bgr) {
  // A mapped buffer is current only if its stage ran for this line; otherwise the unmapped samples
  // are used.
  const std::vector<int>& luma = flags_ & (kFlagLuma | kFlagSharpen) ? mapped_ : luma_[1];
  const std::vector<int>& chroma = flags_ & kFlagChroma ? mapped_chroma_ : chroma_line_;
  if (norv::vector_paths() && luma_plan_.dense() && chroma_plan_.dense() &&
      chroma_plan_.kind() != HorizontalPlan::Kind::kEqual)
    return HorizontalDense(luma, chroma, bgr);
  for (int j = 0; j < luma_count_; ++j) luma_sequence_[std::size_t(j)] = luma[std::size_t(luma_start_ + j * step_)];

  if (chroma_plan_.kind() == HorizontalPlan::Kind::kEqual) {
    // A pixel's own component is the mean of its sample and the previous one of that component;
    // the other keeps its last value.
    int components[2] = {};
    const int first = chroma_start_;
    // Seeds the component that the first column does not carry: starting at column 4, V is the
    // mean of columns 3 and 1. Without it the first pixel would be converted with V = 0.
    components[(first - 1) & 1] = (ChromaAt(chroma, first - 1) + ChromaAt(chroma, first - 3)) / 2;
    for (int x = 0; x < width_; ++x) {
      const int p = chroma_start_ + x * step_;
      components[p & 1] = (ChromaAt(chroma, p) + ChromaAt(chroma, p - 2)) / 2;
      colour_tables_.Convert(luma_plan_.Apply(luma_sequence_, x), components[0], components[1], bgr + 3 * x);
    }
    return;
  }
  // Each position gets both components, its own and the neighbours' mean. The offset of 128 makes
  // them non-negative for the plan and is taken off again before Convert.
  for (int j = 0; j < chroma_count_; ++j) {
    const int p = chroma_start_ + j * step_;
    const int own = chroma[std::size_t(p)], other = OtherComponent(chroma, p);
    u_sequence_[std::size_t(j)] = (p % 2 == 0 ? own : other) + 128;
    v_sequence_[std::size_t(j)] = (p % 2 == 0 ? other : own) + 128;
  }
  for (int x = 0; x < width_; ++x) {
    int u = 0, v = 0;
    chroma_plan_.ApplyPair(u_sequence_, v_sequence_, x, u, v);
    colour_tables_.Convert(luma_plan_.Apply(luma_sequence_, x), u - 128, v - 128, bgr + 3 * x);
  }
}

// The fast path in bytes. When no stage is on, it reads the planes directly and skips
// VerticalFast; if either is on, VerticalFast supplies the inputs of both.
void FrameProcessor::FastBytes(const FotrixRawFrame& store, int line, BYTE* bgr) {
  const bool map_luma = flags_ & (kFlagLuma | kFlagSharpen), map_chroma = flags_ & kFlagChroma;
  if (map_luma || map_chroma) VerticalFast(store, line);
  BYTE* luma = luma_bytes_.data();
  if (map_luma) {
    MapLuma();
    for (int j = 0; j < luma_count_; ++j) luma[j] = BYTE(mapped_[std::size_t(luma_start_ + j)]);
  } else {
    std::copy_n(store.plane_a(line) + luma_start_, luma_count_, luma);
  }
  const std::int8_t* chroma = reinterpret_cast<const std::int8_t*>(store.plane_b(line));
  if (map_chroma) {
    MapChroma();
    // MapChroma holds its values to -127..127, so the narrowing loses nothing.
    for (int i = 0; i < kLine; ++i) chroma_bytes_[std::size_t(i)] = std::int8_t(mapped_chroma_[std::size_t(i)]);
    chroma = chroma_bytes_.data();
  }
  ChromaSequencesAvx2(chroma, kLine, chroma_start_, chroma_count_, u_bytes_.data(), v_bytes_.data());
  if (avx512_) {
    luma_plan_.ApplyBytesAvx512(luma, luma_pixels_.data());
    chroma_plan_.ApplyBytesAvx512(u_bytes_.data(), u_pixels_.data(), v_bytes_.data(), v_pixels_.data());
  } else {
    luma_plan_.ApplyBytesAvx2(luma, luma_pixels_.data());
    chroma_plan_.ApplyBytesAvx2(u_bytes_.data(), u_pixels_.data(), v_bytes_.data(), v_pixels_.data());
  }
  if (convert_avx512_)
    return ConvertBytesAvx512(colour_tables_, luma_pixels_.data(), u_pixels_.data(), v_pixels_.data(), width_, bgr);
  ConvertBytesAvx2(colour_tables_, wide_tables_, luma_pixels_.data(), u_pixels_.data(), v_pixels_.data(), width_,
                   bgr);
}

// Does the work of Horizontal's general case, but resamples whole lines of 16-bit samples instead
// of one pixel at a time.
void FrameProcessor::HorizontalDense(const std::vector<int>& luma, const std::vector<int>& chroma, BYTE* bgr) {
  for (int j = 0; j < luma_count_; ++j)
    luma_samples_[std::size_t(j)] = std::int16_t(luma[std::size_t(luma_start_ + j * step_)]);
  const int* c = chroma.data();
  std::int16_t* u = u_samples_.data();
  std::int16_t* v = v_samples_.data();
  const auto sample = [&](int j, int own, int other) {
    const bool even = ((chroma_start_ + j * step_) & 1) == 0;
    u[j] = std::int16_t((even ? own : other) + 128);
    v[j] = std::int16_t((even ? other : own) + 128);
  };
  // Inside the line the other component is the mean of both neighbours, without the ends' care;
  // there, with a step of 1, the loop runs without branches.
  const int inner_begin = chroma_start_ >= 1 ? 0 : 1;
  // Inner positions are those up to kLine - 2, so that c[p + 1] exists. The maximum leaves the
  // inner loops empty when there are none.
  const int inner_end = std::max(inner_begin, std::min(chroma_count_, (kLine - 2 - chroma_start_) / step_ + 1));
  for (int j = 0; j < inner_begin; ++j) sample(j, c[chroma_start_ + j * step_], OtherComponent(chroma, chroma_start_ + j * step_));
  if (step_ == 1) {
    const int* at = c + chroma_start_;
    const int flip = chroma_start_ & 1;
    for (int j = inner_begin; j < inner_end; ++j) {
      const int own = at[j], other = (at[j - 1] + at[j + 1]) / 2;
      // All ones at an odd position, zero at an even one. With a start of 9 and j = 2 the position
      // is 11, so u takes the neighbours' mean and v the sample itself.
      const int odd = -((j & 1) ^ flip);
      u[j] = std::int16_t(((own & ~odd) | (other & odd)) + 128);
      v[j] = std::int16_t(((other & ~odd) | (own & odd)) + 128);
    }
  } else {
    for (int j = inner_begin; j < inner_end; ++j) {
      const int p = chroma_start_ + j * step_;
      sample(j, c[p], (c[p - 1] + c[p + 1]) / 2);
    }
  }
  // What remains touches the line's end, where OtherComponent uses the single neighbour.
  for (int j = inner_end; j < chroma_count_; ++j)
    sample(j, c[chroma_start_ + j * step_], OtherComponent(chroma, chroma_start_ + j * step_));
  luma_plan_.ApplyLine(luma_samples_, luma_out_, vertical_simd_);
  chroma_plan_.ApplyLine(u_samples_, u_out_, vertical_simd_);
  chroma_plan_.ApplyLine(v_samples_, v_out_, vertical_simd_);
  // The vector form is handed chroma still offset by 128, whereas Convert below needs it signed.
  if (vertical_simd_) return ConvertLineAvx2(colour_tables_, wide_tables_, luma_out_.data(), u_out_.data(),
                                             v_out_.data(), width_, bgr);
  for (int x = 0; x < width_; ++x)
    colour_tables_.Convert(luma_out_[std::size_t(x)], u_out_[std::size_t(x)] - 128, v_out_[std::size_t(x)] - 128,
                           bgr + 3 * x);
}

}  // namespace fotrixp
