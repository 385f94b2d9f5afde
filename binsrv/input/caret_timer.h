// The caret timer: periodic timers without a window, one per process, each registration calling
// its listener on the thread that started it.
#pragma once

#include <atomic>
#include <vector>

#include "binsrv/input_hook.h"

namespace binsrv {

class CaretTimer;

class TimerRegistration final : public ITimerRegistration {
 public:
  TimerRegistration(CaretTimer* timer, LONG interval);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT GetTimerId(UINT_PTR* id) override;
  HRESULT GetInterval(LONG* interval) override;
  HRESULT GetListener(ICaretTimerListener** listener) override;

  UINT_PTR id = 0;
  ICaretTimerListener* listener = nullptr;

 private:
  ~TimerRegistration();

  std::atomic<ULONG> refs_{0};
  CaretTimer* timer_;
  LONG interval_;
};

class CaretTimer final : public ICaretTimer {
 public:
  // The process's caret timer, made on first use, with a reference added.
  static IUnknown* Get();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT Start(LONG interval, ICaretTimerListener* listener, ITimerRegistration** registration) override;

  void Stop(TimerRegistration* registration);
  // The system timer's callback.
  static void Fire(UINT_PTR id);

 private:
  CaretTimer();
  ~CaretTimer();

  std::atomic<ULONG> refs_{0};
  std::vector<TimerRegistration*> registrations_;
};

}  // namespace binsrv
