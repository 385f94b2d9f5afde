/*
 * Adds a block of source frames to 16-bit stereo output. MixSource picks the path from the block's
 * kind, step and start: MixDirect scales whole frames in integers, while MixCubic weights four
 * neighbouring frames through a table that Cubic builds on first use. Both clip each sum as they
 * store it. Neither keeps state between calls, so the caller carries the phase.
 */
#include "audio/resampler.h"

#include <algorithm>

#include "audio/wave_file.h"

namespace vireo::audio {
namespace {

CubicTable MakeTable() {
  CubicTable table{};
  for (std::size_t k = 0; k < table.size(); ++k) table[k] = CubicWeightsAt(double(k) / 256.0);
  return table;
}

// Clamped before the cast, as narrowing alone would wrap a loud sum: 40000 would become -25536.
std::int16_t Clip(float value) { return std::int16_t(std::clamp(value, -32768.0f, 32767.0f)); }
std::int16_t Clip(std::int32_t value) { return std::int16_t(std::clamp(value, -32768, 32767)); }

template <int Channels>
void MixDirect(const std::int16_t* source, std::size_t frames, Gains gains, std::span<std::int16_t> out) {
  // Gains in steps of 1/256, the rest cut off: 0.5 becomes 128.
  const std::int32_t left = std::int32_t(gains.left * 256.0f);
  const std::int32_t right = std::int32_t(gains.right * 256.0f);
  // Reading starts at frame 1, so one frame fewer is usable; with no frames the unsigned
  // subtraction would wrap.
  const std::size_t count = std::min(out.size() / 2, frames > 0 ? frames - 1 : 0);
  for (std::size_t k = 0; k < count; ++k) {
    const std::int16_t* frame = source + (k + 1) * Channels;
    const std::int32_t l = frame[0];
    const std::int32_t r = frame[Channels - 1];
    out[2 * k] = Clip(out[2 * k] + l * left / 256);
    out[2 * k + 1] = Clip(out[2 * k + 1] + r * right / 256);
  }
}

template <class Sample, int Channels>
void MixCubic(const Sample* source, std::size_t frames, std::uint32_t step, std::uint32_t start, Gains gains,
              std::span<std::int16_t> out) {
  if (frames < 4) return;
  // Eight-bit samples are scaled to the 16-bit range through the gains.
  const float scale = sizeof(Sample) == 1 ? 256.0f : 1.0f;
  const float left = gains.left * scale;
  const float right = gains.right * scale;
  const CubicTable& table = Cubic();
  // The extra whole frame makes the loop below bring `read` to 1 before its first use, so `read -
  // 1` cannot wrap.
  std::uint32_t phase = kPhaseOne + (start & (kPhaseOne - 1));
  std::size_t read = 0;
  const std::size_t last_window = frames - 4;
  const std::size_t count = out.size() / 2;
  for (std::size_t k = 0; k < count; ++k) {
    while (phase >= kPhaseOne) {
      ++read;
      phase -= kPhaseOne;
    }
    // Past the last full window the read stays there instead of overrunning the source.
    const Sample* window = source + std::min(read - 1, last_window) * Channels;
    // The top 8 of the 24 fraction bits choose the entry: half a frame, 0x800000, gives 128, with
    // weights -0.0625, 0.5625, 0.5625, -0.0625.
    const CubicWeights& w = table[phase >> 16];
    float value[Channels];
    for (int c = 0; c < Channels; ++c)
      value[c] = w.c0 * float(window[c]) + w.c1 * float(window[Channels + c]) + w.c2 * float(window[2 * Channels + c]) +
                 w.c3 * float(window[3 * Channels + c]);
    out[2 * k] = Clip(float(out[2 * k]) + value[0] * left);
    out[2 * k + 1] = Clip(float(out[2 * k + 1]) + value[Channels - 1] * right);
    phase += step;
  }
}

}  // namespace

// At t = 0 the weights are 0, 1, 0, 0, so a whole-frame position gives the sample itself.
CubicWeights CubicWeightsAt(double t) {
  return {float(-t * (t - 1) * (t - 2) / 6), float((t + 1) * (t - 1) * (t - 2) / 2), float(-(t + 1) * t * (t - 2) / 2),
          float((t + 1) * t * (t - 1) / 6)};
}

const CubicTable& Cubic() {
  static const CubicTable table = MakeTable();
  return table;
}

bool CopiesDirectly(unsigned kind, std::uint32_t step) { return (kind & kSixteenBit) && step == kPhaseOne; }

void MixSource(const SourceBlock& source, std::uint32_t step, std::uint32_t start, Gains gains,
               std::span<std::int16_t> out) {
  // Sixteen-bit blocks are int16 storage seen as bytes; eight-bit ones are signed bytes.
  const auto* wide = reinterpret_cast<const std::int16_t*>(source.bytes);
  const auto* narrow = reinterpret_cast<const std::int8_t*>(source.bytes);
  const bool stereo = (source.kind & kStereo) != 0;
  // MixDirect takes no fraction, so a nonzero start goes through the cubic path even at step one.
  if (CopiesDirectly(source.kind, step) && start == 0) {
    if (stereo) MixDirect<2>(wide, source.frames, gains, out);
    else MixDirect<1>(wide, source.frames, gains, out);
  } else if (source.kind & kSixteenBit) {
    if (stereo) MixCubic<std::int16_t, 2>(wide, source.frames, step, start, gains, out);
    else MixCubic<std::int16_t, 1>(wide, source.frames, step, start, gains, out);
  } else {
    if (stereo) MixCubic<std::int8_t, 2>(narrow, source.frames, step, start, gains, out);
    else MixCubic<std::int8_t, 1>(narrow, source.frames, step, start, gains, out);
  }
}

}  // namespace vireo::audio
