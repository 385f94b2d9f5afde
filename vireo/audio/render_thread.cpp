#include "audio/render_thread.h"

#include "base/diagnostics.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/wait.h"

namespace vireo::audio {
namespace {

constexpr DWORD kRenderPeriodMilliseconds = 50;
constexpr DWORD kPollMilliseconds = 10;

}  // namespace

AudioDriver::AudioDriver(IVSQAudio* mixer, AudioPriorities priorities)
    : mixer_(mixer),
      priorities_(priorities),
      stopEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      tickEvent_(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
  if (mixer_) mixer_->AddRef();
}

AudioDriver::~AudioDriver() {
  StopRenderThread();
  if (mixer_) mixer_->Release();
  if (stopEvent_) CloseHandle(stopEvent_);
  if (tickEvent_) CloseHandle(tickEvent_);
}

HRESULT AudioDriver::StartAudio(HWND window, bool small_buffer) {
  if (!mixer_ || started_) return S_OK;
  if (failed_) return kAudioFailedEarlier;
  auto fail = [this](HRESULT code, bool opened, bool playing, int line) {
    failed_ = true;
    if (playing) mixer_->Stop(0);
    if (opened) mixer_->Close();
    return Report(code, "Audio", line);
  };
  HRESULT hr = mixer_->Open(window, small_buffer ? kSmallAudioBuffer : kLargeAudioBuffer);
  if (FAILED(hr)) return fail(hr, false, false, __LINE__);
  hr = mixer_->Start();
  if (FAILED(hr)) return fail(hr, true, false, __LINE__);
  hr = StartRenderThread();
  if (FAILED(hr)) return fail(hr, true, true, __LINE__);
  started_ = true;
  return S_OK;
}

void AudioDriver::StopAudio(float fade_seconds) {
  active_ = false;
  if (!started_) return;
  // The thread is asked to stop at once rather than after its next tick: a round it is in the
  // middle of still ends before the mixer stops (the stop waits for the thread), while a thread
  // between rounds would only tick, up to 50 ms later, a round that mixes nothing.
  StopRenderThread();
  mixer_->Stop(fade_seconds);
  mixer_->Close();
  started_ = false;
  failed_ = false;
}

void AudioDriver::NewSession() { failed_ = false; }

HRESULT AudioDriver::StartRenderThread() {
  if (running_ || thread_) StopRenderThread();
  if (stopEvent_) ResetEvent(stopEvent_);
  running_ = true;
  stop_requested_ = false;
  active_ = true;
  paused_ = false;
  unsigned id = 0;
  const std::uintptr_t handle = _beginthreadex(nullptr, 0, &AudioDriver::RenderThreadMain, this, 0, &id);
  if (handle == 0) {
    running_ = false;
    stop_requested_ = true;
    return Report(kRenderThreadFailed, "Audio", __LINE__);
  }
  // Its first priority is set here rather than by the thread itself, so that a Lower right
  // after the start cannot be undone by the thread's own first step.
  SetThreadPriority(reinterpret_cast<HANDLE>(handle), priorities_.high);
  thread_ = reinterpret_cast<HANDLE>(handle);
  return S_OK;
}

void AudioDriver::StopRenderThread() {
  stop_requested_ = true;
  if (stopEvent_) SetEvent(stopEvent_);
  if (HANDLE thread = thread_.exchange(nullptr)) {
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  while (running_) Sleep(kPollMilliseconds);
}

unsigned AudioDriver::RenderThreadMain(void* self) {
  static_cast<AudioDriver*>(self)->RenderLoop();
  return 0;
}

void AudioDriver::RenderLoop() {
  while (!stop_requested_) {
    if (active_ && !paused_ && mixer_) {
      if (HRESULT hr = mixer_->Render(); FAILED(hr)) Report(hr, "Audio", __LINE__);
    }
    // The tick tells the command thread that a whole round, render included, is over.
    ++ticks_;
    if (tickEvent_) SetEvent(tickEvent_);
    if (stopEvent_) WaitForSingleObject(stopEvent_, kRenderPeriodMilliseconds);
    else Sleep(kRenderPeriodMilliseconds);
  }
  running_ = false;
  if (tickEvent_) SetEvent(tickEvent_);
}

void AudioDriver::WaitForTickAfter(std::uint32_t seen) {
  // The thread wakes this wait at its tick, so the wait ends with the tick rather than at the
  // next look; the looks stay 10 ms apart at most.
  while (ticks_ == seen && !stop_requested_ && running_) {
    if (tickEvent_) WaitForSingleObject(tickEvent_, kPollMilliseconds);
    else Sleep(kPollMilliseconds);
  }
}

void AudioDriver::WaitForNextTick() {
  if (!running_ || stop_requested_) return;
  WaitForTickAfter(ticks_);
}

void AudioDriver::Pause() {
  WaitForNextTick();
  if (!running_ || stop_requested_) return;
  paused_ = true;
  // Once the counter moves again the thread has finished any round that began before the
  // pause, and every later round sees it.
  WaitForTickAfter(ticks_);
}

HRESULT AudioDriver::Resume() {
  paused_ = false;
  return SetPriority(priorities_.high);
}

HRESULT AudioDriver::Lower() { return SetPriority(priorities_.low); }
HRESULT AudioDriver::Raise() { return SetPriority(priorities_.high); }

HRESULT AudioDriver::SetPriority(int priority) {
  HANDLE thread = thread_;
  if (!thread) return S_OK;
  if (!SetThreadPriority(thread, priority)) return HRESULT_FROM_WIN32(GetLastError());
  return S_OK;
}

}  // namespace vireo::audio
