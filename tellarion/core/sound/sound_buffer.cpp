/*
 * Manages the sample memory and frame counts that link one sound stage to the next. A producer
 * writes behind the filled frames and calls PassOn, which runs the sink's Process; the sink then
 * calls Consume to free the space. The valid frames start at the front of each array, and
 * position_ is the stream number of the first.
 */
#include "sound/sound_buffer.h"

#include <cstring>
#include <new>

namespace tellarion::sound {

SoundBuffer::~SoundBuffer() = default;

HRESULT SoundBuffer::Allocate(std::uint32_t rate, std::uint32_t bits, bool stereo, bool interleaved,
                              std::size_t bytes) {
  // The old data goes before the arguments are checked, so a refused call also leaves the buffer
  // empty. The sink connection stays.
  Free();
  if (bits == 0 || bytes == 0) return E_FAIL;
  const std::size_t rounded = (bytes + 3) & ~std::size_t{3};
  const bool split_arrays = stereo && !interleaved;
  data_.reset(new (std::nothrow) std::uint8_t[split_arrays ? 2 * rounded : rounded]{});
  if (!data_) return E_FAIL;
  left_ = data_.get();
  right_ = split_arrays ? left_ + rounded : nullptr;
  stereo_ = stereo;
  interleaved_ = stereo && interleaved;
  frame_bits_ = interleaved_ ? 2 * bits : bits;
  rate_ = rate;
  array_bytes_ = rounded;
  // 8192 bytes hold 4096 frames of 16-bit mono, 2048 of interleaved 16-bit stereo or 16384 of
  // 4-bit mono.
  capacity_ = rounded * 8 / frame_bits_;
  filled_ = 0;
  position_ = 0;
  return S_OK;
}

void SoundBuffer::Free() {
  data_.reset();
  left_ = right_ = nullptr;
  capacity_ = filled_ = array_bytes_ = 0;
}

void SoundBuffer::Connect(SoundSink* sink) {
  sink_ = sink;
  if (sink != nullptr) sink->source_ = this;
}

namespace {

// Moves the nibbles from nibble index `from` on to the start, for 4-bit mono data cut inside a
// byte.
void shift_nibbles(std::uint8_t* data, std::size_t from, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t source = from + i;
    const std::uint8_t nibble = (data[source / 2] >> ((source & 1) * 4)) & 0x0F;
    std::uint8_t& target = data[i / 2];
    // An even i overwrites the whole byte. That loses nothing still needed as long as from is at
    // least 1, because the nibble above has then already been read.
    target = (i & 1) ? std::uint8_t((target & 0x0F) | (nibble << 4)) : nibble;
  }
}

}  // namespace

void SoundBuffer::Consume(std::size_t frames) {
  // Asking for more than is held drops only what is there, and position_ advances by that amount.
  if (frames >= filled_) {
    position_ += filled_;
    filled_ = 0;
    return;
  }
  position_ += frames;
  filled_ -= frames;
  if ((frames * frame_bits_) % 8 != 0) {
    shift_nibbles(left_, frames, filled_);
    return;
  }
  const std::size_t offset = frames * frame_bits_ / 8;
  // Rounded up so that a half-used last byte moves too: 5 frames of 4 bits take 3 bytes.
  const std::size_t remaining = (filled_ * frame_bits_ + 7) / 8;
  std::memmove(left_, left_ + offset, remaining);
  if (right_ != nullptr) std::memmove(right_, right_ + offset, remaining);
}

HRESULT PassOn(SoundBuffer& buffer, bool final) {
  return buffer.sink() != nullptr ? buffer.sink()->Process(final) : E_FAIL;
}

}  // namespace tellarion::sound
