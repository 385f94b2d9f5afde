#include "audio/track.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::audio {
namespace {

// Source rate to 8.24 steps per 44,100 Hz output frame: 2^24 / 44100.
constexpr double kStepPerHertz = 380.43573696145125;
// Output frames of the usual 32 KiB block of 16-bit stereo.
constexpr std::int64_t kBlockFrames = 8192;
// Output frames are beyond what any block or seek asks for; held there, the phase cannot overflow.
constexpr std::int64_t kMostOutputFrames = std::int64_t(1) << 32;
// Output bytes a second: 44,100 frames of 16-bit stereo.
constexpr double kOutputBytesPerSecond = 176400.0;
// A sound starts at most this long after its command (a day).
constexpr double kLongestDelaySeconds = 86400.0;

}  // namespace

int Track::Open(const char* path, bool loop) {
  auto file = std::make_unique<WaveFileSource>();
  if (!path || !file->Open(path)) {
    Close();
    return -1;
  }
  return Open(std::move(file), loop);
}

int Track::Open(std::unique_ptr<ByteSource> source, bool loop) {
  Close();
  loop_ = loop;
  if (!source) return -1;
  auto layout = ReadWaveLayout(*source);
  if (!layout) return -1;
  source_ = std::move(source);
  layout_ = *layout;
  data_size_ = layout_.data_size;
  remaining_ = data_size_;
  position_ = 0;
  phase_ = 0;
  step_ = std::uint32_t(std::trunc(double(layout_.format.rate) * kStepPerHertz));
  history_bytes_ = kHistoryFrames * layout_.frame_bytes;
  // Room for the history and a whole block, however fast the source: the window of a source
  // faster than the output moves on by several frames at a time.
  Reserve(history_bytes_ + std::size_t(AdvanceBy(kBlockFrames).frames + 2) * layout_.frame_bytes);
  std::fill(samples_.begin(), samples_.end(), 0);
  delay_ = 0;
  return 0;
}

void Track::Close() {
  source_.reset();
  samples_.clear();
  layout_ = {};
  data_size_ = position_ = remaining_ = delay_ = 0;
  phase_ = 0;
}

// Values come from show files as written there: each is held to its range, and one that is not
// a number counts as silence, the centre or no delay.
void Track::SetVolume(float volume) {
  volume_ = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
  UpdateGains();
}

void Track::SetPan(float pan) {
  pan_ = std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
  UpdateGains();
}

void Track::SetDelay(float seconds) {
  const double bounded = std::isnan(seconds) ? 0.0 : std::clamp(double(seconds), 0.0, kLongestDelaySeconds);
  delay_ = std::int64_t(bounded * kOutputBytesPerSecond);
}

void Track::UpdateGains() {
  // Panning lowers the far side only.
  if (pan_ >= 0) gains_ = {volume_ * (1.0f - pan_), volume_};
  else gains_ = {volume_, volume_ * (1.0f + pan_)};
}

Track::Advance Track::AdvanceBy(std::int64_t output_frames) const {
  const std::int64_t frames = std::clamp(output_frames, -kMostOutputFrames, kMostOutputFrames);
  // In 8.24 source frames; the shift and mask floor a negative total as well.
  const std::int64_t total = std::int64_t(phase_) + frames * std::int64_t(step_);
  return {total >> 24, std::uint32_t(total & (kPhaseOne - 1))};
}

void Track::Reserve(std::size_t bytes) {
  if (samples_.size() * 2 < bytes) samples_.resize((bytes + 1) / 2);
}

std::size_t Track::ReadData(std::int64_t offset, std::uint8_t* into, std::size_t count) {
  if (!source_ || offset < 0 || count == 0) return 0;
  std::size_t got = source_->ReadAt(layout_.data_offset + std::uint64_t(offset), std::span(into, count));
  if (!(layout_.kind & kSixteenBit))
    for (std::size_t i = 0; i < got; ++i) into[i] ^= 0x80;  // unsigned to signed
  return got;
}

void Track::Mix(std::span<std::int16_t> block) {
  if (!source_) return;
  const auto bytes = std::int64_t(block.size() * 2);
  if (delay_ > 0) {
    delay_ -= bytes;
    return;
  }
  const Advance advance = AdvanceBy(std::int64_t(block.size() / 2));
  const std::int64_t consumed = advance.frames * layout_.frame_bytes;
  if (position_ >= data_size_) {
    position_ += consumed;
    remaining_ -= consumed;
    phase_ = advance.phase;
    return;
  }
  // The window around the block's last output frame reaches one frame past what the block
  // consumes; that frame is read now and again as the next block's first.
  const std::int64_t need = consumed + layout_.frame_bytes;
  Reserve(history_bytes_ + std::size_t(need));
  std::uint8_t* fresh = Bytes() + history_bytes_;

  std::int64_t at = position_;
  std::size_t filled = 0;
  while (filled < std::size_t(need)) {
    if (at >= data_size_) {
      if (!loop_ || data_size_ == 0) break;
      at -= data_size_;  // a looping sound goes on from its start in the same block
      continue;
    }
    const auto want = std::size_t(std::min<std::int64_t>(need - std::int64_t(filled), data_size_ - at));
    const std::size_t got = ReadData(at, fresh + filled, want);
    filled += got;
    at += std::int64_t(got);
    if (got < want) {
      // The file ended before its data did: the data ends here.
      data_size_ = at - at % layout_.frame_bytes;
      at = data_size_;
      filled -= std::size_t(std::int64_t(got) % layout_.frame_bytes);
    }
  }
  std::memset(fresh + filled, 0, std::size_t(need) - filled);

  SourceBlock source{Bytes(), (history_bytes_ + std::size_t(need)) / layout_.frame_bytes, layout_.kind};
  MixSource(source, step_, phase_, gains_, block);
  std::memmove(Bytes(), Bytes() + consumed, history_bytes_);

  phase_ = advance.phase;
  position_ += consumed;
  if (loop_ && data_size_ > 0) position_ %= data_size_;
  remaining_ = data_size_ - position_;
}

int Track::SeekBy(std::int64_t output_bytes) {
  if (!source_) return -1;
  // Exact in the phase, so going back over whole blocks returns to where they began.
  const Advance advance = AdvanceBy(output_bytes / 4);
  position_ += advance.frames * layout_.frame_bytes;
  phase_ = advance.phase;
  if (data_size_ <= 0) position_ = 0;
  else if (position_ < 0) position_ = (position_ % data_size_ + data_size_) % data_size_;
  remaining_ = data_size_ - position_;
  // The history is the three frames before the new place; silence before the data's start.
  std::memset(Bytes(), 0, history_bytes_);
  int result = 0;
  for (unsigned i = 0; i < kHistoryFrames; ++i) {
    const std::int64_t frame_at = position_ - std::int64_t(kHistoryFrames - i) * layout_.frame_bytes;
    if (frame_at < 0 || frame_at >= data_size_) continue;
    if (ReadData(frame_at, Bytes() + i * layout_.frame_bytes, layout_.frame_bytes) != layout_.frame_bytes) result = -1;
  }
  return result;
}

}  // namespace vireo::audio
