/*
 * Implements DirectSound buffers and mixes their sound into the output. A secondary buffer holds
 * PCM frames that a program writes through Lock and Unlock, and render resamples them and adds
 * them to a stereo mix; the primary buffer holds no samples, only a format and a play clock. The
 * methods a program calls take the output's lock around the playback state, while render and the
 * methods ending in _locked take none themselves. Positions and steps are frame counts in 32.32
 * fixed point, gains are 16.16.
 */
#include "dsound/sound_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "norv/clock.h"

namespace norv::dsound {
namespace {

// One whole frame in a 32.32 position; kOne - 1 masks out the fraction.
constexpr std::uint64_t kOne = 1ull << 32;
// The primary buffer's nominal length, in frames of its format.
constexpr DWORD kPrimaryFrames = 8192;

// A gain of `hundredths` of a decibel (0 or less) in 16.16 fixed point.
std::int64_t gain_of(LONG hundredths) {
  // The floor means silence: at -10000 the formula would still give 1. It also catches a volume
  // and pan that together fall below the range.
  if (hundredths <= DSBVOLUME_MIN) return 0;
  // Amplitude is 10^(dB/20), hence 2000 for hundredths: 0 gives 65536, which leaves samples
  // unchanged, and -600 gives 32846, about half.
  return std::llround(65536.0 * std::pow(10.0, double(hundredths) / 2000.0));
}

WAVEFORMATEX default_primary_format() {
  WAVEFORMATEX format{};
  format.wFormatTag = WAVE_FORMAT_PCM;
  format.nChannels = 2;
  format.nSamplesPerSec = 22050;
  format.wBitsPerSample = 8;
  format.nBlockAlign = 2;
  format.nAvgBytesPerSec = 44100;
  return format;
}

}  // namespace

// Allocates no samples and does not attach to the output, unlike a secondary buffer.
SoundBuffer::SoundBuffer(const std::atomic<DWORD>* level)
    : primary_(true), level_(level), flags_(DSBCAPS_PRIMARYBUFFER), format_(default_primary_format()) {}

SoundBuffer::SoundBuffer(DWORD flags, DWORD bytes, const WAVEFORMATEX& format)
    : primary_(false), flags_(flags), format_(format) {
  format_.cbSize = 0;
  // Only whole frames count: 4099 bytes of 4-byte frames give 1024 frames, and data_ gets 4096
  // bytes.
  frames_ = bytes / format.nBlockAlign;
  // Silence: zero for 16-bit samples, which fresh memory already is, so a buffer costs no page
  // until it is written; the middle value for 8-bit ones.
  platform::ZeroedBytes silent(std::size_t(frames_) * format.nBlockAlign);
  if (format.wBitsPerSample == 8) std::memset(silent.data(), 0x80, silent.size());
  data_.swap(silent);
  frequency_ = format.nSamplesPerSec;
  // Buffer frames to advance for each output frame: a buffer at half the output rate steps by
  // 0x80000000, half a frame.
  step_ = (std::uint64_t(frequency_) << 32) / audio::kOutputRate;
  // Attaching comes last because the output may ask for sound from then on, and samples and step
  // have to be ready.
  auto guard = audio::Output::instance().lock();
  audio::Output::instance().attach(this);
}

SoundBuffer::~SoundBuffer() {
  // The output was given a bare pointer to this object, so it is withdrawn before the samples are
  // freed.
  auto guard = audio::Output::instance().lock();
  audio::Output::instance().detach(this);
}

HRESULT SoundBuffer::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IDirectSoundBuffer) {
    AddRef();
    *ppv = static_cast<IDirectSoundBuffer*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG SoundBuffer::AddRef() { return ++references_; }

ULONG SoundBuffer::Release() {
  // The count is kept in a local because no member may be read after the delete.
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT SoundBuffer::GetCaps(LPDSBCAPS caps) {
  if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  caps->dwFlags = flags_ | DSBCAPS_LOCSOFTWARE;
  // The primary buffer has no data_, so its size is nominal: 8192 frames of 2 bytes, 16384, in the
  // default format.
  caps->dwBufferBytes = primary_ ? kPrimaryFrames * format_.nBlockAlign : DWORD(data_.size());
  caps->dwUnlockTransferRate = 0;
  caps->dwPlayCpuOverhead = 0;
  return DS_OK;
}

DWORD SoundBuffer::play_cursor_locked() const {
  if (primary_) {
    // Nothing advances position_ for the primary buffer, so its cursor comes from the output's
    // frame count: 10000 frames after the start it has wrapped to frame 1808.
    std::uint64_t frames = audio::Output::instance().frames_played() - primary_started_at_;
    return DWORD(frames % kPrimaryFrames) * format_.nBlockAlign;
  }
  return DWORD(position_ >> 32) * format_.nBlockAlign;
}

DWORD SoundBuffer::write_cursor_locked() const {
  DWORD play = play_cursor_locked();
  if (!playing_ || primary_) return play;
  // The output has taken the next 10 ms already; writing may start after them.
  std::uint64_t lead = std::max<std::uint64_t>(1, frequency_ / 100) * format_.nBlockAlign;
  // At 22050 Hz with 4-byte frames the lead is 220 frames, or 880 bytes; in a 4096-byte buffer a
  // play cursor of 4000 gives a write cursor of 784.
  return DWORD((play + lead) % data_.size());
}

HRESULT SoundBuffer::GetCurrentPosition(LPDWORD play_cursor, LPDWORD write_cursor) {
  // Programs poll the cursor in a loop; on the virtual clock each look lets a moment pass, as
  // reading the cycle counter does, so that such a loop sees the sound move on.
  if (clock::is_virtual()) clock::read_cycle_counter();
  auto guard = audio::Output::instance().lock();
  if (play_cursor) *play_cursor = play_cursor_locked();
  if (write_cursor) *write_cursor = write_cursor_locked();
  return DS_OK;
}

HRESULT SoundBuffer::GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
  // A null format with `written` set is a query for the size alone.
  if (!format && !written) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  if (format) {
    if (size < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
    *format = format_;
  }
  if (written) *written = sizeof(WAVEFORMATEX);
  return DS_OK;
}

HRESULT SoundBuffer::SetFormat(LPCWAVEFORMATEX format) {
  if (!primary_) return DSERR_INVALIDCALL;
  if (!format) return DSERR_INVALIDPARAM;
  if (level_->load() < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
  if (!audio::is_supported_pcm(*format)) return DSERR_BADFORMAT;
  auto guard = audio::Output::instance().lock();
  // The format is recorded for GetFormat, and its frame size scales the byte counts of GetCaps and
  // the cursors.
  format_ = *format;
  format_.cbSize = 0;
  return DS_OK;
}

HRESULT SoundBuffer::GetVolume(LPLONG volume) {
  if (!volume) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  auto guard = audio::Output::instance().lock();
  *volume = volume_;
  return DS_OK;
}

HRESULT SoundBuffer::SetVolume(LONG volume) {
  if (!(flags_ & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
  if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  volume_ = volume;
  update_gains_locked();
  return DS_OK;
}

HRESULT SoundBuffer::GetPan(LPLONG pan) {
  if (!pan) return DSERR_INVALIDPARAM;
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  auto guard = audio::Output::instance().lock();
  *pan = pan_;
  return DS_OK;
}

HRESULT SoundBuffer::SetPan(LONG pan) {
  if (!(flags_ & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
  if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  pan_ = pan;
  update_gains_locked();
  return DS_OK;
}

// Works from volume and pan together, so both setters call it. Volume -600 with pan 1000 gives the
// left side -1600 and leaves the right at -600.
void SoundBuffer::update_gains_locked() {
  // Panning to one side lowers the other side only.
  left_gain_ = gain_of(volume_ - std::max<LONG>(pan_, 0));
  right_gain_ = gain_of(volume_ + std::min<LONG>(pan_, 0));
}

HRESULT SoundBuffer::GetFrequency(LPDWORD frequency) {
  if (!frequency) return DSERR_INVALIDPARAM;
  if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  auto guard = audio::Output::instance().lock();
  *frequency = frequency_;
  return DS_OK;
}

HRESULT SoundBuffer::SetFrequency(DWORD frequency) {
  if (primary_ || !(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
  // Replaced before the range check, which would refuse DSBFREQUENCY_ORIGINAL, being 0.
  if (frequency == DSBFREQUENCY_ORIGINAL) frequency = format_.nSamplesPerSec;
  if (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  frequency_ = frequency;
  // Only the step changes; position_ stays, so a playing sound goes on from the same place at the
  // new rate.
  step_ = (std::uint64_t(frequency_) << 32) / audio::kOutputRate;
  return DS_OK;
}

HRESULT SoundBuffer::GetStatus(LPDWORD status) {
  if (!status) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  *status = (playing_ ? DSBSTATUS_PLAYING : 0) | (playing_ && looping_ ? DSBSTATUS_LOOPING : 0);
  return DS_OK;
}

HRESULT SoundBuffer::Initialize(IDirectSound*, LPCDSBUFFERDESC) { return DSERR_ALREADYINITIALIZED; }

HRESULT SoundBuffer::Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2,
                          DWORD flags) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  if (primary_) return DSERR_PRIOLEVELNEEDED;
  auto guard = audio::Output::instance().lock();
  DWORD size = DWORD(data_.size());
  // The flags replace the caller's offset and length before the range check, so the values passed
  // in are then ignored.
  if (flags & DSBLOCK_FROMWRITECURSOR) offset = write_cursor_locked();
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  // A stretch that runs past the end goes on at the start: the second part.
  DWORD first = std::min(bytes, size - offset);
  // With a size of 4096, offset 4000 and 200 bytes, the first part is 96 bytes and the second 104.
  DWORD second = bytes - first;
  if (second > 0 && (!part2 || !bytes2)) return DSERR_INVALIDPARAM;
  // A mixer writes ahead of the play cursor against the output's clock, and its first fill
  // reaches round the whole buffer: the pages are mapped in one go rather than one fault each.
  data_.make_resident();
  *part1 = data_.data() + offset;
  *bytes1 = first;
  if (part2) *part2 = second > 0 ? data_.data() : nullptr;
  if (bytes2) *bytes2 = second;
  return DS_OK;
}

HRESULT SoundBuffer::Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  if (primary_) return DSERR_INVALIDCALL;
  auto guard = audio::Output::instance().lock();
  // The program wrote straight into data_, so there is nothing to copy back, only ranges to check.
  // The length is compared with the room left rather than added to the pointer, so a huge value
  // cannot wrap round.
  auto inside = [&](LPVOID part, DWORD bytes) {
    auto* at = static_cast<std::uint8_t*>(part);
    return at >= data_.data() && at <= data_.data() + data_.size() &&
           bytes <= std::size_t(data_.data() + data_.size() - at);
  };
  if (!part1 || !inside(part1, bytes1)) return DSERR_INVALIDPARAM;
  if (part2 && !inside(part2, bytes2)) return DSERR_INVALIDPARAM;
  return DS_OK;
}

HRESULT SoundBuffer::Play(DWORD reserved, DWORD, DWORD flags) {
  if (reserved != 0) return DSERR_INVALIDPARAM;
  // The primary buffer plays for as long as it plays: it can only loop.
  if (primary_ && !(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
  auto guard = audio::Output::instance().lock();
  // Only a start from rest resets the clock; Play on a primary buffer already playing lets its
  // cursor run on.
  if (primary_ && !playing_) primary_started_at_ = audio::Output::instance().frames_played();
  // position_ is left alone, so playing after Stop resumes where the sound halted.
  playing_ = true;
  looping_ = (flags & DSBPLAY_LOOPING) != 0;
  return DS_OK;
}

HRESULT SoundBuffer::Stop() {
  auto guard = audio::Output::instance().lock();
  playing_ = false;
  return DS_OK;
}

HRESULT SoundBuffer::SetCurrentPosition(DWORD position) {
  if (primary_) return DSERR_INVALIDCALL;
  auto guard = audio::Output::instance().lock();
  if (position >= data_.size()) return DSERR_INVALIDPARAM;
  // Rounds down to the start of a frame and clears the fraction: with 4-byte frames, byte 10
  // becomes frame 2.
  position_ = std::uint64_t(position / format_.nBlockAlign) << 32;
  return DS_OK;
}

HRESULT SoundBuffer::Restore() { return DS_OK; }

// Adds to the interleaved stereo mix rather than overwriting it, so several buffers can sum there.
// Returns the frames added, fewer than asked for when the sound stops on the way.
std::size_t SoundBuffer::render(std::span<std::int32_t> mix) {
  std::size_t frames = mix.size() / 2;
  for (std::size_t i = 0; i < frames; ++i) {
    if (!playing_) return i;
    std::uint64_t frame = position_ >> 32;
    std::uint64_t next = frame + 1;
    // The last frame has no successor: a looping buffer blends into frame 0, and another holds the
    // last frame, which avoids reading past the end.
    if (next == frames_) next = looping_ ? 0 : frame;
    // Between two frames of the buffer the sound is drawn as a straight line.
    std::int64_t fraction = std::int64_t((position_ & (kOne - 1)) >> 16);
    for (int channel = 0; channel < 2; ++channel) {
      std::int64_t a = sample_at(frame, channel);
      std::int64_t b = sample_at(next, channel);
      // Halfway between 1000 and 2000 the fraction is 0x8000, which gives 1500.
      std::int64_t value = a + (((b - a) * fraction) >> 16);
      mix[2 * i + channel] += std::int32_t((value * (channel == 0 ? left_gain_ : right_gain_)) >> 16);
    }
    position_ += step_;
    if ((position_ >> 32) >= frames_) {
      if (looping_) {
        // Subtracting the length keeps the overshoot, so the loop stays in time: in a buffer of
        // 1000 frames, position 1000.25 becomes 0.25.
        position_ -= frames_ << 32;
      } else {
        // Rewound so that the next Play starts from the beginning; the check at the top of the
        // loop then ends the rendering.
        position_ = 0;
        playing_ = false;
      }
    }
  }
  return frames;
}

}  // namespace norv::dsound
