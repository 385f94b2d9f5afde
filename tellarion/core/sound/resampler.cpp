/*
 * Changes the sample rate by computing each output frame as a weighted sum of the source frames
 * around its time. Setup builds the weight table and scales the window to the rate ratio; it needs
 * a connected source. Process makes frames while their windows are available, calling Filter for
 * each, and then consumes the source frames that no later window reaches. Frame numbers count from
 * the start of the stream, so they stay valid as the source buffer moves.
 */
#include "sound/resampler.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "sound/sample_access.h"

namespace tellarion::sound {

HRESULT Resampler::Setup(std::uint32_t target_rate, std::uint32_t taps, std::uint32_t oversampling,
                         std::size_t bytes) {
  const SoundBuffer* from = source();
  if (from == nullptr || from->sample_bits() != 16 || from->interleaved() || from->rate() == 0 ||
      target_rate == 0 || taps == 0 || oversampling == 0)
    return E_FAIL;
  ratio_ = double(target_rate) / double(from->rate());
  taps_ = taps;
  const std::size_t n = std::size_t{taps} * oversampling;
  const double pi = 4 * std::atan(1.0);
  try {
    table_.assign(n + 1, 0.0);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  // Set directly because sin(x) / x would divide by zero here.
  table_[0] = 1;
  for (std::size_t i = 1; i <= n; ++i) {
    // The window's argument lags the sinc's by one entry.
    const double x = double(i) * pi / double(oversampling);
    table_[i] = std::cos(double(i - 1) * pi / (2.0 * double(n))) * std::sin(x) / x;
  }
  table_size_ = n;
  // Going down in rate widens the window and lowers the gain to match the larger number of
  // weights. From 44100 to 22050 with 6 taps and 1000 entries each, half_width_ is 12, table_step_
  // 500 and gain_ 0.5; going up they are 6, 1000 and 1.
  half_width_ = ratio_ < 1 ? taps / ratio_ : taps;
  table_step_ = double(n) / half_width_;
  source_step_ = 1 / ratio_;
  gain_ = ratio_ < 1 ? ratio_ : 1;
  next_frame_ = 0;
  // The whole filter window has to fit the source buffer at once, or the chain would stall.
  if (2 * half_width_ + 3 > double(from->capacity())) return E_FAIL;
  return Allocate(target_rate, 16, from->stereo(), false, bytes);
}

namespace {

// Table positions run in 32.32 fixed point: one integer step per tap.
constexpr double kFixedOne = 4294967296.0;

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. Fractions are cut toward zero.
std::int16_t saturate(double value) {
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

}  // namespace

template <bool Stereo>
void Resampler::Filter(double t, std::uint64_t left, std::uint64_t right) {
  const SoundBuffer& from = *source();
  // left is a stream frame number; subtracting position() gives the index in the buffer, at 2
  // bytes a sample.
  const std::uint8_t* left_samples = from.left() + 2 * (left - from.position());
  const std::uint8_t* right_samples = Stereo ? from.right() + 2 * (left - from.position()) : nullptr;
  const auto centre = static_cast<std::uint64_t>(std::floor(t)) + 1;
  const auto step = static_cast<std::int64_t>(table_step_ * kFixedOne);
  const auto last = static_cast<std::int64_t>(table_size_);
  double sum_left = 0, sum_right = 0;
  auto tap = [&](std::size_t k, std::int64_t index) {
    // The table has table_size_ + 1 entries, so last is itself a valid index.
    const double weight = table_[static_cast<std::size_t>(std::clamp<std::int64_t>(index >> 32, 0, last))];
    sum_left += load16(left_samples, k) * weight;
    if constexpr (Stereo) sum_right += load16(right_samples, k) * weight;
  };
  // Frames up to t walk down the table from t - left, those after it walk up from centre - t.
  auto index = static_cast<std::int64_t>(((t - double(left)) * table_step_ + 0.5) * kFixedOne);
  std::size_t k = 0;
  for (std::uint64_t frame = left; frame < centre; ++frame, ++k, index -= step) tap(k, index);
  // When t lies just below centre the difference falls under half an entry, and max keeps the
  // position from going negative. For t = 12.5 and a step of 1000, frames 12 down to 7 use entries
  // 500 to 5500, and frames 13 to 18 use 499 to 5499.
  index = static_cast<std::int64_t>(std::max((double(centre) - t) * table_step_ - 0.5, 0.0) * kFixedOne);
  for (std::uint64_t frame = centre; frame < right; ++frame, ++k, index += step) tap(k, index);
  store16(this->left(), filled(), saturate(sum_left * gain_));
  if constexpr (Stereo) store16(this->right(), filled(), saturate(sum_right * gain_));
}

HRESULT Resampler::Process(bool final) {
  SoundBuffer* from = source();
  if (from == nullptr || table_.empty()) return E_FAIL;
  const std::uint64_t base = from->position();
  const std::uint64_t end = base + from->filled();  // one past the last available frame
  while (from->filled() != 0) {
    const double t = double(next_frame_) * source_step_;
    const auto centre = static_cast<std::uint64_t>(std::floor(t)) + 1;
    // A source frame after t must exist even in the final call, so output ends before t reaches
    // the last source frame.
    if (centre >= end) break;
    auto right = static_cast<std::uint64_t>(std::floor(t + half_width_)) + 1;
    if (right > end) {
      // More data may still complete the window, so the frame waits for the next call; in the
      // final call the window is cut at the end instead.
      if (!final) break;
      right = end;
    }
    const double first = std::ceil(t - half_width_);
    // At the start of the stream the window reaches before frame 0 and is clipped to what the
    // buffer holds.
    const std::uint64_t left = first <= double(base) ? base : static_cast<std::uint64_t>(first);
    if (room() == 0) {
      if (const HRESULT hr = PassOn(*this, false); FAILED(hr)) return hr;
      if (room() == 0) return E_FAIL;
    }
    if (stereo()) Filter<true>(t, left, right);
    else Filter<false>(t, left, right);
    AddFilled(1);
    ++next_frame_;
  }
  // Called even when no frame was made, so that the final flag travels down the chain.
  if (const HRESULT hr = PassOn(*this, final); FAILED(hr)) return hr;
  if (final) {
    from->Consume(from->filled());
    return S_OK;
  }
  // This is the first frame the next window uses: for t = 12.5 and a half width of 6 it is 7, so
  // with base 0 seven frames are dropped. The comparison also keeps a negative value out of the
  // unsigned cast.
  const double needed = std::ceil(double(next_frame_) * source_step_ - half_width_);
  if (needed > double(base)) from->Consume(static_cast<std::size_t>(needed - double(base)));
  return S_OK;
}

}  // namespace tellarion::sound
