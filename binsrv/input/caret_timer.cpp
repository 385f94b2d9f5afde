/*
 * Runs periodic timers that need no window, handing each tick to the listener given at Start. One
 * shared object keeps an uncounted list of running registrations, and the system callback finds
 * the registration by timer id in that list. Each registration holds a reference on the shared
 * object, so the object outlives all of them. Dropping a registration's last reference kills its
 * system timer and takes it off the list.
 */
#include "input/caret_timer.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "win/user.h"
#include "zxr/server_frame.h"

namespace binsrv {

namespace {

// Guards processTimer and the registration list. It is not recursive, so no registration or timer
// may be released while it is held: both paths lock it again.
std::mutex timerLock;
CaretTimer* processTimer = nullptr;

void CALLBACK timer_callback(HWND, UINT, UINT_PTR id, DWORD) { CaretTimer::Fire(id); }

}  // namespace

TimerRegistration::TimerRegistration(CaretTimer* timer, LONG interval) : timer_(timer), interval_(interval) {
  timer_->AddRef();
  ++zxr::ServerObjectCount;
}

TimerRegistration::~TimerRegistration() {
  // Stop uses the timer object, so it must come before the reference is given back, which may
  // delete that object.
  timer_->Stop(this);
  timer_->Release();
  --zxr::ServerObjectCount;
}

HRESULT TimerRegistration::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ITimerRegistration) {
    *out = static_cast<ITimerRegistration*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG TimerRegistration::AddRef() { return ++refs_; }

ULONG TimerRegistration::Release() {
  const ULONG left = --refs_;
  if (left == 0) delete this;
  return left;
}

HRESULT TimerRegistration::GetTimerId(UINT_PTR* out) {
  if (out == nullptr) return BIN_E_INPUT_ARGUMENT;
  *out = id;
  return S_OK;
}

HRESULT TimerRegistration::GetInterval(LONG* out) {
  if (out == nullptr) return E_INVALIDARG;
  *out = interval_;
  return S_OK;
}

HRESULT TimerRegistration::GetListener(ICaretTimerListener** out) {
  if (out == nullptr) return BIN_E_INPUT_ARGUMENT;
  *out = listener;
  return S_OK;
}

IUnknown* CaretTimer::Get() {
  std::lock_guard guard(timerLock);
  if (processTimer == nullptr) processTimer = new (std::nothrow) CaretTimer();
  if (processTimer != nullptr) processTimer->AddRef();
  return processTimer;
}

CaretTimer::CaretTimer() { ++zxr::ServerObjectCount; }
CaretTimer::~CaretTimer() { --zxr::ServerObjectCount; }

HRESULT CaretTimer::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_ICaretTimer) {
    *out = static_cast<ICaretTimer*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG CaretTimer::AddRef() { return ++refs_; }

ULONG CaretTimer::Release() {
  // Counting down under the lock keeps Get from handing out the object between its last release
  // and the clearing of processTimer.
  std::unique_lock guard(timerLock);
  const ULONG left = --refs_;
  if (left == 0) {
    if (processTimer == this) processTimer = nullptr;
    guard.unlock();
    delete this;
  }
  return left;
}

HRESULT CaretTimer::Start(LONG interval, ICaretTimerListener* listener, ITimerRegistration** registration) {
  if (listener == nullptr) return BIN_E_INPUT_OUT;
  if (registration == nullptr) return BIN_E_INPUT_OUT2;
  *registration = nullptr;
  auto* made = new (std::nothrow) TimerRegistration(this, interval);
  if (made == nullptr) return BIN_E_INPUT_MEMORY;
  made->AddRef();
  // With a null window the system ignores the passed 0 and returns a new id, the key Fire searches
  // by. Ticks arrive only while this thread dispatches messages.
  made->id = SetTimer(nullptr, 0, UINT(interval), &timer_callback);
  if (made->id == 0) {
    // Destroys the registration; its id is still 0, so Stop skips KillTimer.
    made->Release();
    return E_FAIL;
  }
  made->listener = listener;
  {
    std::lock_guard guard(timerLock);
    registrations_.push_back(made);
  }
  *registration = made;
  return S_OK;
}

void CaretTimer::Stop(TimerRegistration* registration) {
  if (registration->id != 0) KillTimer(nullptr, registration->id);
  std::lock_guard guard(timerLock);
  registrations_.erase(std::remove(registrations_.begin(), registrations_.end(), registration), registrations_.end());
}

void CaretTimer::Fire(UINT_PTR id) {
  TimerRegistration* found = nullptr;
  {
    std::lock_guard guard(timerLock);
    if (processTimer == nullptr) return;
    for (TimerRegistration* registration : processTimer->registrations_)
      if (registration->id == id) found = registration;
    // The extra reference keeps the registration alive if the listener releases it inside OnTimer,
    // which runs without the lock so that it can also call Start.
    if (found != nullptr) found->AddRef();
  }
  if (found == nullptr) return;
  if (found->listener != nullptr) found->listener->OnTimer(found);
  found->Release();
}

}  // namespace binsrv
