// The stage that changes the sample rate of 16-bit mono or split-stereo sound with a
// windowed-sinc filter read from a table.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sound/sound_buffer.h"

namespace tellarion::sound {

class Resampler final : public SoundBuffer, public SoundSink {
 public:
  // `taps` zero crossings each side, `oversampling` table entries per crossing.
  HRESULT Setup(std::uint32_t target_rate, std::uint32_t taps, std::uint32_t oversampling,
                std::size_t bytes);
  HRESULT Process(bool final) override;

  const std::vector<double>& filter_table() const { return table_; }
  double half_width() const { return half_width_; }

 private:
  // One output frame at source time `t` from source frames [left, right) of each channel; the
  // right channel only for stereo.
  template <bool Stereo>
  void Filter(double t, std::uint64_t left, std::uint64_t right);

  double ratio_ = 1;
  std::vector<double> table_;
  std::uint32_t taps_ = 0;
  std::size_t table_size_ = 0;
  double half_width_ = 0;
  double table_step_ = 0;
  double source_step_ = 1;
  double gain_ = 1;
  std::uint64_t next_frame_ = 0;  // output frames made since the start of the stream
};

}  // namespace tellarion::sound
