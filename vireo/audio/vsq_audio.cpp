// The mixer object and its sound buffer: making the device, the play loop's bookkeeping, block
// filling and the faded stop.
#include "audio/vsq_audio.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "norv/clock.h"
#include "vireo/audio_codes.h"
#include "win/com.h"
#include "win/kernel.h"
#include "win/timing.h"

namespace vireo::audio {
namespace {

using namespace audio_codes;

// Bytes of buffer the smallest accepted buffer holds: three seconds of output.
constexpr DWORD kMinBufferBytes = 529200;
// How far ahead of the play cursor the first block may land, at most (0.44 s).
constexpr DWORD kFirstBlockLead = 76867;
// A quarter second: the stretch a fade leaves alone, and the least fade worth ramping.
constexpr DWORD kQuarterSecond = 44100;
// Half a second of silence after a fade.
constexpr DWORD kHalfSecond = 88200;
constexpr float kLongestFade = 2.0f;
// The counters are brought back by this much before they could overflow.
constexpr std::int64_t kCounterWrap = 0x10000000;
// Sticky focus keeps the buffer audible when the user switches to a program that does not use
// DirectSound.
constexpr DWORD kSecondaryFlags = DSBCAPS_GETCURRENTPOSITION2 | DSBCAPS_STICKYFOCUS | DSBCAPS_CTRLVOLUME;
constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

// The device comes from plain CoCreateInstance, so COM must be ready on the calling thread, and
// DirectSound needs Initialize before other calls. When that fails the object is released and the
// pointer cleared, so a failure leaves nothing to release.
HRESULT CreateSystemDevice(IDirectSound** device) {
  *device = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_DirectSound, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectSound,
                                reinterpret_cast<void**>(device));
  if (FAILED(hr)) return hr;
  hr = (*device)->Initialize(nullptr);
  if (FAILED(hr)) {
    (*device)->Release();
    *device = nullptr;
  }
  return hr;
}

template <class T>
void ReleaseAndClear(T*& object) {
  if (object) object->Release();
  object = nullptr;
}

// Scales the whole frames of a stretch by a gain that moves linearly from `start` to `end`.
void FadeRamp(std::uint8_t* bytes, DWORD count, float start, float end) {
  // A frame is two 16-bit samples, and both get the same gain. The ramp stops one step short of
  // `end`: four frames from 1 to 0 get 1, 0.75, 0.5 and 0.25. A second call starting at `end`
  // therefore carries on without repeating a gain.
  const DWORD frames = count / 4;
  if (frames == 0) return;
  const float step = (end - start) / float(frames);
  float gain = start;
  for (DWORD f = 0; f < frames; ++f, gain += step) {
    std::int16_t sample[2];
    std::memcpy(sample, bytes + 4 * f, 4);
    for (auto& s : sample) s = std::int16_t(float(s) * gain);
    std::memcpy(bytes + 4 * f, sample, 4);
  }
}

}  // namespace

HRESULT CreateVSQ(IVSQAudio** out) { return CreateVSQOnDevice(CreateSystemDevice, out); }

HRESULT CreateVSQOnDevice(SoundDeviceFactory factory, IVSQAudio** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  auto* mixer = new (std::nothrow) VsqAudio(std::move(factory));
  if (!mixer) return E_OUTOFMEMORY;
  // The count starts at zero, so this is the caller's reference, and on the failure path below the
  // matching Release deletes the mixer.
  mixer->AddRef();
  if (!mixer->has_lock()) {
    mixer->Release();
    return E_OUTOFMEMORY;
  }
  *out = mixer;
  return S_OK;
}

VsqAudio::VsqAudio(SoundDeviceFactory factory) : factory_(std::move(factory)) {
  lock_.reset(CreateMutexA(nullptr, FALSE, nullptr));
  Cubic();
  format_.wFormatTag = WAVE_FORMAT_PCM;
  format_.nChannels = 2;
  format_.nSamplesPerSec = 44100;
  format_.nAvgBytesPerSec = kOutputBytesPerSecond;
  format_.nBlockAlign = 4;
  format_.wBitsPerSample = 16;
}

VsqAudio::~VsqAudio() {
  ReleaseDevice();
}

HRESULT VsqAudio::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IVSQAudio) {
    *ppv = static_cast<IVSQAudio*>(this);
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG VsqAudio::AddRef() { return ++references_; }

ULONG VsqAudio::Release() {
  // The new count is kept in a local because the member is gone once the object is deleted.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

void VsqAudio::ReleaseDevice() {
  ReleaseAndClear(secondary_);
  ReleaseAndClear(primary_);
  ReleaseAndClear(device_);
}

HRESULT VsqAudio::Open(HWND window, DWORD buffer_bytes) {
  if (buffer_bytes < kMinBufferBytes) return kBufferTooSmall;
  SectionLock hold(lock_.get());
  // Every failure past this point leaves all three device pointers null. StartLocked tests
  // `secondary_`, so a mixer whose Open failed refuses to start.
  auto fail = [this](HRESULT code) {
    ReleaseDevice();
    return code;
  };
  ReleaseDevice();
  DSCAPS caps{};
  caps.dwSize = sizeof caps;
  if (!factory_ || FAILED(factory_(&device_)) || !device_ || FAILED(device_->GetCaps(&caps))) return fail(kNoDevice);
  const DWORD wanted = DSCAPS_PRIMARY16BIT | DSCAPS_PRIMARYSTEREO;
  if ((caps.dwFlags & wanted) != wanted) return fail(kNo16BitStereo);
  // Setting the primary buffer's format needs more than the normal cooperative level, so this must
  // come before SetFormat below.
  if (FAILED(device_->SetCooperativeLevel(window, DSSCL_EXCLUSIVE))) return fail(kNoExclusiveLevel);

  DSBUFFERDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DSBCAPS_PRIMARYBUFFER;
  if (FAILED(device_->CreateSoundBuffer(&desc, &primary_, nullptr)) || !primary_) return fail(kNoPrimaryBuffer);
  if (FAILED(primary_->SetFormat(&format_))) return fail(kNoPlayBuffer);

  // The description is reused. Size and format are filled in only now because a primary buffer
  // must be created with neither.
  desc.dwFlags = kSecondaryFlags;
  desc.dwBufferBytes = buffer_bytes;
  desc.lpwfxFormat = &format_;
  if (FAILED(device_->CreateSoundBuffer(&desc, &secondary_, nullptr)) || !secondary_) return fail(kNoPlayBuffer);
  DSBCAPS buffer_caps{};
  buffer_caps.dwSize = sizeof buffer_caps;
  if (FAILED(secondary_->GetCaps(&buffer_caps)) || buffer_caps.dwBufferBytes < kMinBufferBytes)
    return fail(kNoBufferCaps);
  // All cursor arithmetic wraps at the size the device reports, not at the size that was asked
  // for.
  buffer_size_ = buffer_caps.dwBufferBytes;

  playing_ = background_active_ = overlay_active_ = false;
  abort_requested_ = false;
  write_position_ = last_play_cursor_ = free_bytes_ = 0;
  bytes_played_ = bytes_written_ = overlay_start_target_ = overlay_end_ = 0;
  return S_OK;
}

HRESULT VsqAudio::Close() {
  // Stop runs first because it silences the buffer and drops the tracks while the device still
  // exists. Its result is ignored, so the device is released even when stopping fails.
  Stop(0);
  SectionLock hold(lock_.get());
  ReleaseDevice();
  return S_OK;
}

HRESULT VsqAudio::Start() {
  SectionLock hold(lock_.get());
  return StartLocked();
}

HRESULT VsqAudio::StartLocked() {
  if (!secondary_) return kWouldNotPlay;
  if (FAILED(secondary_->Play(0, 0, DSBPLAY_LOOPING))) return kWouldNotPlay;
  DWORD play = 0, write = 0;
  if (FAILED(secondary_->GetCurrentPosition(&play, &write))) return kCursorQueryFailed;
  // The byte counters run on without wrapping, while the cursors wrap at the buffer size; both
  // start from the current play cursor so that they can be compared. With a cursor of 500000 in a
  // 529200-byte buffer, `first` is 557056 and the write position 27856. Setting `overlay_end_` to
  // the cursor means no overlay sound is pending.
  last_play_cursor_ = play;
  bytes_played_ = overlay_end_ = play;
  // The first block goes on a block boundary between a quarter second and 0.44 s ahead.
  const DWORD first = (play + kFirstBlockLead) & ~(kBlockBytes - 1);
  bytes_written_ = first;
  write_position_ = first % buffer_size_;
  playing_ = true;
  return S_OK;
}

HRESULT VsqAudio::UpdatePosition() {
  DWORD play = 0, write = 0;
  if (!secondary_ || FAILED(secondary_->GetCurrentPosition(&play, &write))) return kCursorQueryFailed;
  // The cursor's movement is taken modulo the buffer: from 520000 to 10000 in 529200 bytes is
  // 19200. A full turn between two calls would go uncounted, so this has to run more than once per
  // buffer length.
  bytes_played_ += play >= last_play_cursor_ ? play - last_play_cursor_ : play + buffer_size_ - last_play_cursor_;
  last_play_cursor_ = play;
  // All four counters drop by the same amount, so their differences, which the waits compare, stay
  // the same. The start target may go negative, which the signed type allows.
  if (bytes_played_ > kCounterWrap) {
    bytes_played_ -= kCounterWrap;
    bytes_written_ -= kCounterWrap;
    overlay_end_ -= kCounterWrap;
    overlay_start_target_ -= kCounterWrap;
  }
  // Free space runs from the write position round to the play cursor. Equal positions count as a
  // full buffer, not an empty one.
  free_bytes_ = play >= write_position_ ? play - write_position_ : play + buffer_size_ - write_position_;
  return S_OK;
}

bool VsqAudio::FillBlock() {
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  if (FAILED(secondary_->Lock(write_position_, kBlockBytes, &part1, &bytes1, &part2, &bytes2, 0))) return false;
  // Tracks add to the block, so it must start as silence; with no track it stays silent and still
  // moves the queue on.
  block_.fill(0);
  if (background_) background_->Mix(block_);
  if (overlay_ && overlay_->HasData()) {
    overlay_->Mix(block_);
    // `bytes_written_` is still the start of this block here, so the overlay's end is put at the
    // end of the block that used up its data.
    if (!overlay_->HasData()) overlay_end_ = bytes_written_ + kBlockBytes;
  }
  // A buffer that is not a whole number of blocks wraps a block round its end.
  std::memcpy(part1, block_.data(), bytes1);
  // For example, a block at 524288 in a 529200-byte buffer splits into 4912 and 27856 bytes.
  if (part2 && bytes2) std::memcpy(part2, reinterpret_cast<const std::uint8_t*>(block_.data()) + bytes1, bytes2);
  secondary_->Unlock(part1, bytes1, part2, bytes2);
  bytes_written_ += kBlockBytes;
  write_position_ = (write_position_ + kBlockBytes) % buffer_size_;
  free_bytes_ -= kBlockBytes;
  return true;
}

HRESULT VsqAudio::FillBuffer(int limit) {
  if (HRESULT hr = UpdatePosition(); FAILED(hr)) return hr;
  for (int filled = 0; free_bytes_ >= kBlockBytes && (limit < 0 || filled < limit); ++filled)
    if (!FillBlock()) return kLockFailed;
  return S_OK;
}

HRESULT VsqAudio::Render() {
  SectionLock hold(lock_.get());
  if (!playing_) return S_OK;
  HRESULT hr = FillBuffer();
  // A failed cursor query is passed over and the next round tries again; only a failed buffer lock
  // is reported.
  return hr == kLockFailed ? hr : S_OK;
}

HRESULT VsqAudio::RenderOnce() {
  SectionLock hold(lock_.get());
  if (!playing_) return S_OK;
  HRESULT hr = FillBuffer(1);
  return hr == kLockFailed ? hr : S_OK;
}

HRESULT VsqAudio::Stop(float fade_seconds) {
  SectionLock hold(lock_.get());
  return StopLocked(fade_seconds);
}

HRESULT VsqAudio::StopLocked(float fade_seconds) {
  if (!playing_) return S_OK;
  fade_seconds = std::clamp(fade_seconds, 0.0f, kLongestFade);
  // Whole frames, so the silence after the fade starts on a frame.
  const DWORD fade_bytes = DWORD(fade_seconds * float(kOutputBytesPerSecond)) & ~3u;
  // A fade of a quarter second or less, or one with no track loaded, skips the ramp and stops at
  // once.
  if (fade_bytes > kQuarterSecond && (background_ || overlay_)) {
    if (HRESULT hr = FadeOutQueued(fade_bytes, fade_seconds); FAILED(hr)) return hr;
  }
  if (FAILED(secondary_->Stop())) return kStopFailed;
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  // The whole buffer is cleared because a stopped buffer keeps its cursor, and the next Play would
  // otherwise sound old blocks first.
  if (FAILED(secondary_->Lock(0, buffer_size_, &part1, &bytes1, &part2, &bytes2, 0))) return kStopFailed;
  std::memset(part1, 0, bytes1);
  if (part2) std::memset(part2, 0, bytes2);
  secondary_->Unlock(part1, bytes1, part2, bytes2);

  // The state changes only after the device has stopped and been cleared; the failure returns
  // above leave the mixer marked as playing with its tracks kept.
  playing_ = background_active_ = overlay_active_ = false;
  background_.reset();
  overlay_.reset();
  overlay_end_ = bytes_played_ = bytes_written_ = 0;
  write_position_ = 0;
  return S_OK;
}

HRESULT VsqAudio::FadeOutQueued(DWORD fade_bytes, float fade_seconds) {
  // Topping up first puts mixed sound under the stretch about to be ramped.
  FillBuffer();
  DWORD start = 0, write = 0;
  if (FAILED(secondary_->GetCurrentPosition(&start, &write))) return kCursorQueryFailed;
  void* part1 = nullptr;
  void* part2 = nullptr;
  DWORD bytes1 = 0, bytes2 = 0;
  // The lead, the longest fade and the silence come to 44100 + 352800 + 88200 = 485100 bytes,
  // which fits the smallest accepted buffer of 529200. Raising one of these limits could make the
  // silence run into sound not yet played.
  const DWORD fade_at = (start + kQuarterSecond) % buffer_size_;
  if (FAILED(secondary_->Lock(fade_at, fade_bytes, &part1, &bytes1, &part2, &bytes2, 0))) return kLockFailed;
  // This is the gain where the buffer's end cuts the fade. With 44100 of 176400 bytes before the
  // cut it is 0.75, so the second part goes on from there to 0.
  const float middle = 1.0f - float(bytes1) / float(fade_bytes);
  FadeRamp(static_cast<std::uint8_t*>(part1), bytes1, 1.0f, middle);
  if (part2) FadeRamp(static_cast<std::uint8_t*>(part2), bytes2, middle, 0.0f);
  secondary_->Unlock(part1, bytes1, part2, bytes2);

  const DWORD silence_at = (fade_at + fade_bytes) % buffer_size_;
  // The wait below polls, so the stop comes a little after the fade ends; this silence keeps the
  // unfaded blocks behind it from being heard.
  if (FAILED(secondary_->Lock(silence_at, kHalfSecond, &part1, &bytes1, &part2, &bytes2, 0))) return kLockFailed;
  std::memset(part1, 0, bytes1);
  if (part2) std::memset(part2, 0, bytes2);
  secondary_->Unlock(part1, bytes1, part2, bytes2);

  // Wait until the fade has been heard, but never longer than the fade and a second: a device
  // that has stalled must not hold the show (and this lock) for ever.
  const DWORD heard = fade_bytes + kQuarterSecond;
  const std::int64_t deadline =
      norv::clock::now_ns() + std::int64_t((double(fade_seconds) + 1.0) * double(kNanosecondsPerSecond));
  for (;;) {
    DWORD play = 0;
    if (FAILED(secondary_->GetCurrentPosition(&play, &write))) return kCursorQueryFailed;
    // Measured from the cursor read before the ramp. The target is at most 396900 bytes, less than
    // a full turn, so the wrapped distance can reach it.
    const DWORD moved = play >= start ? play - start : play + buffer_size_ - start;
    if (moved >= heard || norv::clock::now_ns() >= deadline) return S_OK;
    SleepHeld(10);
  }
}

void VsqAudio::SleepHeld(DWORD milliseconds) { Sleep(milliseconds); }

VsqAudio::Counters VsqAudio::counters() {
  // The values are one consistent snapshot as of the last update; the device's cursor is not
  // queried here.
  SectionLock hold(lock_.get());
  return {bytes_played_, bytes_written_, overlay_start_target_, overlay_end_, buffer_size_, write_position_, free_bytes_};
}

}  // namespace vireo::audio
