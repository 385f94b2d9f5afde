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
  table_[0] = 1;
  for (std::size_t i = 1; i <= n; ++i) {
    // The window's argument lags the sinc's by one entry.
    const double x = double(i) * pi / double(oversampling);
    table_[i] = std::cos(double(i - 1) * pi / (2.0 * double(n))) * std::sin(x) / x;
  }
  table_size_ = n;
  half_width_ = ratio_ < 1 ? taps / ratio_ : taps;
  table_step_ = double(n) / half_width_;
  source_step_ = 1 / ratio_;
  gain_ = ratio_ < 1 ? ratio_ : 1;
  next_frame_ = 0;
  // The whole filter window has to fit the source buffer at once, or the chain would stall.
  if (2 * half_width_ + 3 > double(from->capacity())) return E_FAIL;
  return Allocate(target_rate, 16, from->stereo(), false, bytes);
}

std::int16_t Resampler::Filter(const std::uint8_t* samples, double t, std::uint64_t left,
                               std::uint64_t right) const {
  const std::uint64_t base = source()->position();
  const auto centre = static_cast<std::uint64_t>(std::floor(t)) + 1;
  double sum = 0;
  double index = (t - double(left)) * table_step_ + 0.5;
  for (std::uint64_t k = left; k < centre; ++k) {
    sum += load16(samples, k - base) * table_[std::min(static_cast<std::size_t>(index), table_size_)];
    index -= table_step_;
  }
  index = (double(centre) - t) * table_step_ - 0.5;
  for (std::uint64_t k = centre; k < right; ++k) {
    sum += load16(samples, k - base) * table_[std::min(static_cast<std::size_t>(std::max(index, 0.0)), table_size_)];
    index += table_step_;
  }
  const double value = sum * gain_;
  if (value > 32767) return 32767;
  if (value < -32768) return -32768;
  return static_cast<std::int16_t>(value);
}

HRESULT Resampler::Process(bool final) {
  SoundBuffer* from = source();
  if (from == nullptr || table_.empty()) return E_FAIL;
  const std::uint64_t base = from->position();
  const std::uint64_t end = base + from->filled();  // one past the last available frame
  while (from->filled() != 0) {
    const double t = double(next_frame_) * source_step_;
    const auto centre = static_cast<std::uint64_t>(std::floor(t)) + 1;
    if (centre >= end) break;
    auto right = static_cast<std::uint64_t>(std::floor(t + half_width_)) + 1;
    if (right > end) {
      if (!final) break;
      right = end;
    }
    const double first = std::ceil(t - half_width_);
    const std::uint64_t left = first <= double(base) ? base : static_cast<std::uint64_t>(first);
    if (room() == 0) {
      if (const HRESULT hr = PassOn(*this, false); FAILED(hr)) return hr;
      if (room() == 0) return E_FAIL;
    }
    store16(this->left(), filled(), Filter(from->left(), t, left, right));
    if (stereo()) store16(this->right(), filled(), Filter(from->right(), t, left, right));
    AddFilled(1);
    ++next_frame_;
  }
  if (const HRESULT hr = PassOn(*this, final); FAILED(hr)) return hr;
  if (final) {
    from->Consume(from->filled());
    return S_OK;
  }
  const double needed = std::ceil(double(next_frame_) * source_step_ - half_width_);
  if (needed > double(base)) from->Consume(static_cast<std::size_t>(needed - double(base)));
  return S_OK;
}

}  // namespace tellarion::sound
