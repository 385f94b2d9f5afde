/*
 * Builds a chain of sound stages to suit a conversion plan and pumps the reader through it into a
 * wave file. The variable last tracks the end of the chain, and each new stage is connected to it
 * before its Setup, which reads the format of its source. The writer is connected at the end,
 * opened, fed by the reader's Pump and then finished; the first failure ends the run.
 */
#include "sound/conversion_chain.h"

#include <optional>

#include "sound/adpcm_encoder.h"
#include "sound/resampler.h"
#include "sound/sample_converter.h"
#include "sound/wave_file.h"

namespace tellarion::sound {

namespace {

// This holds 4096 frames per 16-bit channel. The resampler needs 2 * half_width_ + 3 source frames
// at once, which with 6 taps allows a rate reduction of up to about 341 times from such a buffer.
constexpr std::size_t kBufferBytes = 8192;
constexpr std::uint32_t kTaps = 6;
constexpr std::uint32_t kOversampling = 1000;

// The stages after the reader, declared in chain order so that they are destroyed in reverse:
// the writer first, which finishes the file.
struct Stages {
  std::optional<SampleConverter> to_16_bits;
  std::optional<Resampler> resampler;
  std::optional<SampleConverter> to_output;
  std::optional<AdpcmEncoder> encoder;
  WaveWriter writer;
};

}  // namespace

HRESULT RunConversionChain(WaveReader& reader, const std::string& destination,
                           const SoundConversionPlan& plan, std::uint64_t* frames_written) {
  Stages stages;
  SoundBuffer* last = &reader;
  const bool source_16_mono = !reader.stereo() && reader.sample_bits() == 16;
  const bool any_mono = !reader.stereo() || plan.output_channels == 1;
  const int output_mode = plan.output_channels == 2 ? 2 : 0;
  auto add_16_bit_converter = [&]() -> HRESULT {
    if (source_16_mono) return S_OK;
    last->Connect(&stages.to_16_bits.emplace());
    last = &*stages.to_16_bits;
    // If either end is mono the sound is mixed down here, so that later stages handle one channel;
    // otherwise it becomes split stereo, since the resampler and encoder refuse interleaved input.
    return stages.to_16_bits->Setup(any_mono ? 0 : 1, 16, kBufferBytes);
  };
  auto add_encoder = [&]() -> HRESULT {
    last->Connect(&stages.encoder.emplace());
    last = &*stages.encoder;
    return stages.encoder->Setup(kBufferBytes);
  };
  auto add_output_converter = [&]() -> HRESULT {
    last->Connect(&stages.to_output.emplace());
    last = &*stages.to_output;
    return stages.to_output->Setup(output_mode, plan.output_bits, kBufferBytes);
  };

  HRESULT hr = S_OK;
  if (plan.rate_mode != 0) {
    // Filter mode 2's low-pass stages are not built: the windowed-sinc filter already limits
    // the band to the lower of the two rates.
    hr = add_16_bit_converter();
    if (SUCCEEDED(hr)) {
      last->Connect(&stages.resampler.emplace());
      last = &*stages.resampler;
      hr = stages.resampler->Setup(plan.output_rate, kTaps, kOversampling, kBufferBytes);
    }
    // The resampler leaves 16-bit mono or split stereo. A plan for 16-bit mono already has its
    // format here, and a converter between equal kinds would fail in Setup.
    if (SUCCEEDED(hr) && plan.output_bits == 4) hr = add_encoder();
    else if (SUCCEEDED(hr) && !(plan.output_bits == 16 && plan.output_channels == 1)) hr = add_output_converter();
  } else if (plan.output_bits == 4) {
    hr = add_16_bit_converter();
    if (SUCCEEDED(hr)) hr = add_encoder();
  } else {
    hr = add_output_converter();
  }
  if (FAILED(hr)) return hr;
  last->Connect(&stages.writer);
  // The destination is opened only after every stage has been set up, so a refused format returns
  // before this point.
  if (FAILED(hr = stages.writer.Open(destination))) return hr;
  if (FAILED(hr = reader.Pump())) return hr;
  if (FAILED(hr = stages.writer.Finish())) return hr;
  *frames_written = stages.writer.frames_written();
  return S_OK;
}

}  // namespace tellarion::sound
