/*
 * Plans and carries out the conversion of a wave file to a smaller format. A quality choice fills
 * the requested fields of a plan, the planner adds the source and output fields from the opened
 * file's format, and the conversion chain then works from that plan. The requested fields must be
 * set before either file function runs, since the planner only reads them. The output sizes are an
 * estimate until a conversion has finished and given its own frame count.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "reduction/sound_plan.h"
#include "sound/conversion_chain.h"
#include "sound/wave_file.h"
#include "tellarion/sound_conversion.h"
#include "win/file.h"

namespace tellarion {

namespace {

constexpr std::size_t kReaderBytes = 8192;

// Saturates rather than wraps: 4294967296 becomes 4294967295, where a bare cast would give 0.
std::uint32_t clamp32(std::uint64_t value) {
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// Reads output_channels and output_bits, so both must be settled first. One channel of 4 bits and
// 8000 frames gives 4000 + 46 = 4046 bytes.
void set_output_sizes(SoundConversionPlan* plan, std::uint64_t frames) {
  plan->output_frames = clamp32(frames);
  plan->output_size = clamp32(std::uint64_t{plan->output_channels} * frames * plan->output_bits / 8 + 46);
}

}  // namespace

bool RequestSoundQuality(int quality, SoundConversionPlan* plan) {
  struct Format {
    int quality;
    std::uint32_t channels, bits, rate;
  };
  static constexpr Format kFormats[] = {{35, 1, 4, 8000}, {75, 1, 4, 16000}, {95, 2, 16, 16000}};
  for (const Format& format : kFormats) {
    // Only exact values match: 50, for example, returns false and leaves the plan as it was.
    if (format.quality != quality) continue;
    plan->requested_channels = format.channels;
    plan->requested_bits = format.bits;
    plan->requested_rate = format.rate;
    plan->requested_filter_mode = 1;
    return true;
  }
  return false;
}

namespace reduction {

void PlanSoundConversion(const WAVEFORMATEX& format, std::uint64_t frames, SoundConversionPlan* plan,
                         bool allow_raising) {
  plan->source_channels = format.nChannels == 2 ? 2 : 1;
  plan->source_bits = format.wBitsPerSample;
  plan->source_rate = format.nSamplesPerSec;
  plan->source_frames = clamp32(frames);
  plan->source_size = clamp32(frames * plan->source_channels * plan->source_bits / 8 + 44);
  plan->output_channels = plan->requested_channels;
  plan->output_bits = plan->requested_bits;
  plan->output_rate = plan->requested_rate;
  if (!allow_raising) {
    plan->output_channels = std::min(plan->output_channels, plan->source_channels);
    // Rate and depth are weighed as one product and fall back together. A request of 16000 x 16 =
    // 256000 against a source of 22050 x 8 = 176400 takes the source's pair, while 16000 x 4 =
    // 64000 passes against 8000 x 16 = 128000 although the rate itself rises.
    if (std::uint64_t{plan->requested_rate} * plan->requested_bits >
        std::uint64_t{plan->source_rate} * plan->source_bits) {
      plan->output_bits = plan->source_bits;
      plan->output_rate = plan->source_rate;
    }
  }
  plan->convert = 1;
  if (plan->output_rate == plan->source_rate) {
    plan->rate_mode = 0;
    if (plan->output_channels == plan->source_channels && plan->output_bits == plan->source_bits)
      plan->convert = 0;
  } else {
    // Mode 0 is kept for equal rates, so a requested 0 becomes 1 once the rate changes.
    plan->rate_mode = plan->requested_filter_mode == 0 ? 1 : plan->requested_filter_mode;
  }
  const double scaled = std::round(double(frames) * plan->output_rate / plan->source_rate);
  set_output_sizes(plan, static_cast<std::uint64_t>(scaled));
}

}  // namespace reduction

HRESULT EstimateSoundConversion(const std::string& path, SoundConversionPlan* plan, bool allow_raising) {
  sound::WaveReader reader;
  if (const HRESULT hr = reader.Open(path, kReaderBytes); FAILED(hr)) return hr;
  reduction::PlanSoundConversion(reader.format(), reader.total_frames(), plan, allow_raising);
  reader.Close();
  return S_OK;
}

HRESULT ConvertSoundFile(const std::string& source, const std::string& destination,
                         SoundConversionPlan* plan, bool allow_raising) {
  sound::WaveReader reader;
  if (const HRESULT hr = reader.Open(source, kReaderBytes); FAILED(hr)) return hr;
  reduction::PlanSoundConversion(reader.format(), reader.total_frames(), plan, allow_raising);
  // S_OK with convert at 0 means that no destination was written, so the caller must look at
  // plan->convert before using that path.
  if (plan->convert == 0) return S_OK;
  std::uint64_t frames = 0;
  const HRESULT hr = sound::RunConversionChain(reader, destination, *plan, &frames);
  if (FAILED(hr)) {
    // A half-written file must not be packed in place of the sound.
    DeleteFileA(destination.c_str());
    return hr;
  }
  set_output_sizes(plan, frames);
  return S_OK;
}

}  // namespace tellarion
