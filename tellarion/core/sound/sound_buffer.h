// The pieces every stage of the sound conversion chain is made of: a buffer of sample frames that
// a producing stage fills, and the sink interface of the stage that consumes them.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "win/errors.h"

namespace tellarion::sound {

class SoundSink;

// Samples inside the chain: 8-bit unsigned (128 is silence), 16-bit signed little-endian, or 4-bit
// IMA ADPCM codes packed two to a byte, low nibble first. Stereo is split (two arrays) or
// interleaved (one array, left first).
class SoundBuffer {
 public:
  SoundBuffer() = default;
  SoundBuffer(const SoundBuffer&) = delete;
  SoundBuffer& operator=(const SoundBuffer&) = delete;
  virtual ~SoundBuffer();

  // Frees old data and allocates `bytes` (rounded up to a multiple of 4) per array.
  HRESULT Allocate(std::uint32_t rate, std::uint32_t bits, bool stereo, bool interleaved,
                   std::size_t bytes);
  void Free();
  // Sets the sink and the sink's source to this buffer.
  void Connect(SoundSink* sink);
  // Drops `frames` frames from the front, moving what remains to the start of each array.
  void Consume(std::size_t frames);

  std::uint8_t* left() { return left_; }
  std::uint8_t* right() { return right_; }
  const std::uint8_t* left() const { return left_; }
  const std::uint8_t* right() const { return right_; }
  bool stereo() const { return stereo_; }
  bool interleaved() const { return interleaved_; }
  bool split() const { return stereo_ && !interleaved_; }
  std::uint32_t frame_bits() const { return frame_bits_; }
  // Bits of one sample of one channel.
  std::uint32_t sample_bits() const { return interleaved_ ? frame_bits_ / 2 : frame_bits_; }
  std::uint32_t rate() const { return rate_; }
  std::size_t capacity() const { return capacity_; }
  std::size_t filled() const { return filled_; }
  std::size_t room() const { return capacity_ - filled_; }
  std::uint64_t position() const { return position_; }
  SoundSink* sink() const { return sink_; }
  // Conversion-chain kind: 0 mono, 1 split stereo, 2 interleaved stereo.
  int mode() const { return !stereo_ ? 0 : interleaved_ ? 2 : 1; }

  // Producers add what they wrote behind the filled frames.
  void AddFilled(std::size_t frames) { filled_ += frames; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::uint8_t* left_ = nullptr;
  std::uint8_t* right_ = nullptr;
  bool stereo_ = false;
  bool interleaved_ = false;
  std::uint32_t frame_bits_ = 0;
  std::uint32_t rate_ = 0;
  std::size_t array_bytes_ = 0;
  std::size_t capacity_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t position_ = 0;
  SoundSink* sink_ = nullptr;
};

class SoundSink {
 public:
  SoundSink() = default;
  SoundSink(const SoundSink&) = delete;
  SoundSink& operator=(const SoundSink&) = delete;
  virtual ~SoundSink() = default;
  // Consumes what the source buffer holds; `final` when no more data will come.
  virtual HRESULT Process(bool final) = 0;

  SoundBuffer* source() const { return source_; }

 private:
  friend class SoundBuffer;
  SoundBuffer* source_ = nullptr;
};

// Hands a buffer's new frames to its sink; E_FAIL when nothing is connected.
HRESULT PassOn(SoundBuffer& buffer, bool final);

// The one-to-one stages' loop: `work(first, count)` turns `count` source frames from frame `first`
// into frames appended to `output`, in chunks that fit its room; each chunk goes on to the sink
// (final with the last chunk of a final call); then the source frames are consumed.
template <class Work>
HRESULT ProcessInChunks(SoundBuffer& input, SoundBuffer& output, bool final, Work&& work) {
  std::size_t done = 0;
  do {
    const std::size_t count = std::min(input.filled() - done, output.room());
    work(done, count);
    output.AddFilled(count);
    done += count;
    if (const HRESULT hr = PassOn(output, final && done == input.filled()); FAILED(hr)) return hr;
    // A sink that takes nothing from a full buffer would stall the chain for ever.
    if (count == 0 && done < input.filled() && output.room() == 0) return E_FAIL;
  } while (done < input.filled());
  input.Consume(done);
  return S_OK;
}

}  // namespace tellarion::sound
