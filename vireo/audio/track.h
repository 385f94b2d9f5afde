#pragma once
// One sound of the mixer (the background or the overlay): a PCM WAVE source read block by
// block, resampled to the output and added to it with its volume and pan.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "audio/resampler.h"
#include "audio/wave_file.h"

namespace vireo::audio {

class Track {
 public:
  // Frames kept from one block to the next, so the window can look behind the block's start.
  static constexpr unsigned kHistoryFrames = 3;

  // 0, or -1 when the source is no supported WAVE file. A track opened again starts afresh.
  int Open(const char* path, bool loop);
  int Open(std::unique_ptr<ByteSource> source, bool loop);
  void Close();

  void SetVolume(float volume);
  void SetPan(float pan);
  void SetDelay(float seconds);

  // Adds the next stretch of the sound to a block of 16-bit stereo output.
  void Mix(std::span<std::int16_t> block);
  // Moves by the source bytes that `output_bytes` of output stand for (back when negative);
  // 0, or -1 when the frames before the new place cannot be read.
  int SeekBy(std::int64_t output_bytes);

  bool HasData() const { return remaining_ > 0; }
  std::int64_t position() const { return position_; }
  // How far past `position()` the next block's first output frame lies, in 8.24 source frames.
  std::uint32_t phase() const { return phase_; }
  const WaveLayout& layout() const { return layout_; }
  std::uint32_t step() const { return step_; }
  Gains gains() const { return gains_; }

 private:
  // Where `output_frames` more output frames (fewer when negative) leave the source: the whole
  // frames passed and the fraction of a frame left over.
  struct Advance {
    std::int64_t frames = 0;
    std::uint32_t phase = 0;
  };
  Advance AdvanceBy(std::int64_t output_frames) const;
  std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(samples_.data()); }
  void Reserve(std::size_t bytes);
  // Reads data bytes from `offset` on, made signed; fewer when the file ends early.
  std::size_t ReadData(std::int64_t offset, std::uint8_t* into, std::size_t count);
  void UpdateGains();

  std::unique_ptr<ByteSource> source_;
  WaveLayout layout_;
  bool loop_ = false;
  std::uint32_t step_ = 0;
  std::size_t history_bytes_ = 0;
  // History frames, then the block's bytes; 16-bit storage so 16-bit samples can be read as such.
  std::vector<std::int16_t> samples_;
  std::int64_t data_size_ = 0;
  std::int64_t position_ = 0;
  // The fraction of a source frame that the blocks so far have moved past `position_`: a block
  // may stand for less than one frame of a slow source, and each must move it on by its share.
  std::uint32_t phase_ = 0;
  std::int64_t remaining_ = 0;
  std::int64_t delay_ = 0;
  float volume_ = 1.0f;
  float pan_ = 0.0f;
  Gains gains_;
};

}  // namespace vireo::audio
