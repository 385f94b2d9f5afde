// The mixer's sounds: background and overlay starts, the overlay waits and the take-back that
// lets a new overlay be heard at once.
#include <new>

#include "audio/vsq_audio.h"
#include "norv/clock.h"
#include "vireo/audio_codes.h"

namespace vireo::audio {
namespace {

using namespace audio_codes;

// The blocks left queued ahead of the play cursor when an overlay takes the rest back.
constexpr DWORD kBlocksKept = 2;
// An overlay is counted as started this long (10 ms of output) before its first block plays.
constexpr std::int64_t kStartLead = 1764;
constexpr DWORD kPollMilliseconds = 50;
constexpr DWORD kStartPollMilliseconds = 10;
// The wait for an overlay to start covers two blocks; a device that stops moving ends it here.
constexpr std::int64_t kStartWaitBound = 2'000'000'000;

}  // namespace

HRESULT VsqAudio::PlayBackground(const char* file, float volume, float pan, BOOL loop) {
  return PlayBackgroundEx(0.0f, file, volume, pan, loop);
}

HRESULT VsqAudio::PlayBackgroundEx(float delay_seconds, const char* file, float volume, float pan, BOOL loop) {
  SectionLock hold(lock_.get());
  if (!background_) {
    background_.reset(new (std::nothrow) Track);
    if (!background_) return kNoBackgroundTrack;
  }
  // A background already playing is replaced from the start of the new file.
  if (background_->Open(file, loop != FALSE) != 0) {
    background_.reset();
    background_active_ = false;
    return kBadBackgroundFile;
  }
  const bool was_active = background_active_;
  background_active_ = true;
  background_->SetVolume(volume);
  background_->SetPan(pan);
  background_->SetDelay(delay_seconds);
  if (!playing_) {
    if (HRESULT hr = StartLocked(); FAILED(hr)) return hr;
  } else if (!was_active && SUCCEEDED(UpdatePosition())) {
    // The render thread keeps the buffer full of silence while nothing plays; a background
    // that starts then is heard after the next two blocks, not after the whole buffer. What is
    // taken back must hold no overlay sound.
    const DWORD taken = QueuedBeyondTwoBlocks();
    const bool overlay_queued = overlay_ && (overlay_->HasData() || overlay_end_ > bytes_written_ - taken);
    if (taken > 0 && !overlay_queued) TakeBack(taken);
  }
  FillBuffer();
  return S_OK;
}

HRESULT VsqAudio::PlayOverlay(float delay_seconds, const char* file, float volume, float pan) {
  abort_requested_ = false;
  SectionLock hold(lock_.get());
  // A previous overlay is first played to its end and heard to its end.
  if (overlay_) {
    while (overlay_->HasData()) {
      FillBuffer();
      if (!overlay_->HasData()) break;
      SleepHeld(kPollMilliseconds);
      if (abort_requested_) return S_FALSE;
    }
  } else {
    overlay_.reset(new (std::nothrow) Track);
    if (!overlay_) return kNoOverlayTrack;
  }
  for (;;) {
    FillBuffer();
    if (bytes_played_ >= overlay_end_) break;
    SleepHeld(kPollMilliseconds);
    if (abort_requested_) return S_FALSE;
  }

  if (overlay_->Open(file, false) != 0) {
    overlay_.reset();
    overlay_active_ = false;
    return kBadOverlayFile;
  }
  overlay_active_ = true;
  overlay_->SetVolume(volume);
  overlay_->SetPan(pan);
  overlay_->SetDelay(delay_seconds);
  if (!playing_) {
    if (HRESULT hr = StartLocked(); FAILED(hr)) return hr;
  }

  if (FAILED(UpdatePosition())) return kCursorQueryFailed;
  overlay_start_target_ = 0;
  if (const DWORD taken = QueuedBeyondTwoBlocks(); taken > 0) {
    // Take back what lies queued beyond the next two blocks and mix it again with the overlay.
    if (background_) background_->SeekBy(-std::int64_t(taken));
    TakeBack(taken);
    overlay_start_target_ = bytes_written_ - kStartLead;
    FillBuffer();
  }
  // Returns when the overlay is about to be heard. A stalled device or an abort ends the wait.
  const std::int64_t deadline = norv::clock::now_ns() + kStartWaitBound;
  while (bytes_played_ < overlay_start_target_ && !abort_requested_ && norv::clock::now_ns() < deadline) {
    SleepHeld(kStartPollMilliseconds);
    FillBuffer();
  }
  return S_OK;
}

DWORD VsqAudio::QueuedBeyondTwoBlocks() const {
  const DWORD queued_blocks = (buffer_size_ - free_bytes_) / kBlockBytes;
  return queued_blocks > kBlocksKept ? (queued_blocks - kBlocksKept) * kBlockBytes : 0;
}

void VsqAudio::TakeBack(DWORD bytes) {
  write_position_ = (write_position_ + buffer_size_ - bytes % buffer_size_) % buffer_size_;
  bytes_written_ -= bytes;
  free_bytes_ += bytes;
}

HRESULT VsqAudio::WaitForOverlay() {
  SectionLock hold(lock_.get());
  if (!overlay_) return S_OK;
  while (overlay_->HasData()) {
    FillBuffer();
    if (!overlay_->HasData()) break;
    SleepHeld(kPollMilliseconds);
    if (abort_requested_) return S_FALSE;
  }
  for (;;) {
    FillBuffer();
    if (bytes_played_ >= overlay_end_) return S_OK;
    SleepHeld(kPollMilliseconds);
    if (abort_requested_) return S_FALSE;
  }
}

HRESULT VsqAudio::Abort() {
  // Without the lock: a wait that holds it must see the request.
  abort_requested_ = true;
  return S_OK;
}

HRESULT VsqAudio::StopBackground() {
  SectionLock hold(lock_.get());
  background_.reset();
  background_active_ = false;
  return S_OK;
}

HRESULT VsqAudio::StopOverlay() {
  SectionLock hold(lock_.get());
  overlay_.reset();
  overlay_active_ = false;
  return S_OK;
}

}  // namespace vireo::audio
