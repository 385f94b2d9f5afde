// What the device's tests stand in for the camera: a transport that records what the device asks
// of it and answers as a test sets, an acquisition that fills the raw frame store, processing that
// writes each line's number, and a sink that records what reaches it and on which thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "device/device_services.h"
#include "device/fotrix_device.h"
#include "frame/raw_frame.h"
#include "transport/transport.h"
#include "win/sync.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/wait.h"

namespace fotrixp::test {

// How the stand-in transport and acquisition answer; shared by every device of a test.
struct CameraScript {
  std::atomic<bool> transport_made{true};
  std::atomic<WORD> found_on{1};  // what Open answers (0: no camera)
  std::atomic<bool> lock_port{true};
  std::atomic<bool> power_on{true};
  std::atomic<int> acquire_result{0};
  std::atomic<int> port_count{2};
  // While set, the acquisition waits until an abort is requested.
  std::atomic<bool> acquire_until_abort{false};
  HANDLE acquisition_started = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  HANDLE preview_running = CreateEventA(nullptr, TRUE, FALSE, nullptr);

  std::mutex lock;
  std::vector<std::string> calls;  // transport operations, in order

  // Back to a camera that answers on LPT1 and does everything asked of it.
  void reset() {
    transport_made = true;
    found_on = 1;
    lock_port = true;
    power_on = true;
    acquire_result = 0;
    port_count = 2;
    acquire_until_abort = false;
    ResetEvent(acquisition_started);
    ResetEvent(preview_running);
    take_calls();
  }
  void record(std::string call) {
    std::lock_guard guard(lock);
    calls.push_back(std::move(call));
  }
  std::vector<std::string> take_calls() {
    std::lock_guard guard(lock);
    return std::exchange(calls, {});
  }
};

// One for the whole test program (never destroyed: devices of a failing test may outlive it).
inline CameraScript& script() {
  static CameraScript* const the_script = new CameraScript;
  return *the_script;
}

class StubTransport final : public FotrixTransport {
 public:
  WORD Open(WORD port) override {
    script().record("Open " + std::to_string(port));
    return script().found_on.load();
  }
  BOOL SetPower(BOOL on, int mode) override {
    script().record(std::string(on ? "PowerOn " : "PowerOff ") + std::to_string(mode));
    return on ? BOOL(script().power_on.load()) : TRUE;
  }
  void SetTermination(BOOL on) override { script().record(on ? "Terminate" : "Unterminate"); }
  void SetShortLine(BOOL) override {}
  void StopPreview() override {
    script().record("StopPreview");
    stop_.store(true);
    SetEvent(stopped_);
  }
  void SignalFrameDone() override { script().record("FrameDone"); }
  void SetStatusHold() override {}
  void ResetStatusHold() override { script().record("ResetStatusHold"); }
  BOOL GetStatusHold() override { return FALSE; }
  void RestartReadout() override {}
  void ReadData(BYTE*, WORD) override {}
  int GetBytesRemaining() override { return 0; }
  void SetAutoFeedLine(BOOL) override {}
  BOOL WaitForField() override { return TRUE; }
  BOOL IsFieldFlag08() override { return FALSE; }
  BOOL IsFieldFlag20() override { return FALSE; }
  BOOL IsFieldFlag40() override { return FALSE; }
  WORD GetFieldStatus() override { return 0; }
  WORD GetLineLength() override { return 914; }
  void ClearFieldStatus() override {}
  void SetLineMode(int) override {}
  HRESULT ReadPreviewFrame() override { return S_OK; }
  BOOL RunPreview() override {
    script().record("RunPreview");
    SetEvent(script().preview_running);
    WaitForSingleObject(stopped_, INFINITE);
    ResetEvent(script().preview_running);
    return TRUE;
  }
  BOOL LockPort() override {
    script().record("LockPort");
    return script().lock_port.load();
  }
  BOOL UnlockPort() override {
    script().record("UnlockPort");
    return TRUE;
  }
  BOOL AttachPreviewBuffer() override { return TRUE; }
  void Lock() override {}
  void Unlock() override {}
  int GetPortCount() override { return script().port_count.load(); }
  void Cancel() override {}
  ~StubTransport() override { CloseHandle(stopped_); }

 private:
  std::atomic<bool> stop_{false};
  HANDLE stopped_ = CreateEventA(nullptr, FALSE, FALSE, nullptr);
};

// Every raw sample of line i is (i & 0xFF); processed rows carry the line number in every byte.
inline void install_stub_services() {
  static const DeviceServices services{
      [](FotrixDevice&, DWORD) -> std::unique_ptr<FotrixTransport> {
        if (!script().transport_made.load()) return nullptr;
        return std::make_unique<StubTransport>();
      },
      [](FotrixDevice& device, FotrixRawFrame& store, FotrixTransport&) -> int {
        SetEvent(script().acquisition_started);
        while (script().acquire_until_abort.load() && !device.AbortRequested()) Sleep(1);
        const int result = script().acquire_result.load();
        if (result != 0) return result;
        for (int line = 0; line < store.line_count(); ++line) {
          std::memset(store.plane_a(line), line & 0xFF, kFotrixLineLength);
          std::memset(store.plane_b(line), 0x80, kFotrixLineLength);
          if (store.has_plane_c()) std::memset(store.plane_c(line), line & 0xFF, kFotrixLineLength);
        }
        store.passes = 1;
        store.complete = true;
        return 0;
      },
      [](FotrixDevice&, FotrixRawFrame&) {},
      [](FotrixDevice& device, FotrixRawFrame&, int line, BYTE* bits) {
        std::memset(bits, line & 0xFF, std::size_t(device.ProcessSettings().width) * 3);
      },
  };
  set_device_services_for_testing(&services);
}

// One event a sink heard.
struct Heard {
  std::string name;
  LONG_PTR first = 0;
  LONG_PTR second = 0;
  DWORD thread = 0;
};

class RecordingSink final : public IFotrixNotify {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (riid == IID_IUnknown || riid == IID_IFotrixNotify) {
      *ppv = static_cast<IFotrixNotify*>(this);
      AddRef();
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ULONG(++references_); }
  ULONG Release() override { return ULONG(--references_); }  // lives on the test's stack
  long references() const { return references_.load(); }

  HRESULT PictureAvailable(HGLOBAL dib) override { return add("PictureAvailable", LONG_PTR(dib)); }
  HRESULT DataAvailable() override { return add("DataAvailable"); }
  HRESULT FieldSnapped() override { return add("FieldSnapped"); }
  HRESULT LineProcessed(short line, BYTE* row) override {
    return add("LineProcessed", line, reinterpret_cast<LONG_PTR>(row));
  }
  HRESULT ReadyToSnap() override { return add("ReadyToSnap"); }
  HRESULT PowerChanged(BOOL on) override { return add("PowerChanged", on); }
  HRESULT VideoThruChanged(BOOL on) override { return add("VideoThruChanged", on); }
  HRESULT PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) override {
    return add("PreviewAvailable", LONG_PTR(dib), reinterpret_cast<LONG_PTR>(source));
  }
  HRESULT BatteryLowChanged(BOOL low) override { return add("BatteryLowChanged", low); }
  HRESULT VideoHotChanged(BOOL hot) override { return add("VideoHotChanged", hot); }
  HRESULT VideoAvailChanged(BOOL on) override { return add("VideoAvailChanged", on); }
  HRESULT Error(HRESULT hr, int info) override { return add("Error", hr, info); }
  HRESULT QueryNotify(BOOL lost) override {
    add("QueryNotify", lost);
    return query_answer;
  }
  HRESULT ProgressChanged(int phase, short done, short total) override {
    return add("ProgressChanged", phase, done * 0x10000 + total);
  }

  // Called on the thread of each event, after it is recorded.
  std::function<void(const Heard&)> on_event;
  HRESULT query_answer = 0;

  std::vector<Heard> heard() {
    std::lock_guard guard(lock_);
    return heard_;
  }
  std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const Heard& h : heard()) out.push_back(h.name);
    return out;
  }
  std::size_t count() {
    std::lock_guard guard(lock_);
    return heard_.size();
  }
  bool has(const std::string& name) {
    for (const Heard& h : heard())
      if (h.name == name) return true;
    return false;
  }
  void clear() {
    std::lock_guard guard(lock_);
    heard_.clear();
  }

 private:
  HRESULT add(const char* name, LONG_PTR first = 0, LONG_PTR second = 0) {
    Heard h{name, first, second, GetCurrentThreadId()};
    {
      std::lock_guard guard(lock_);
      heard_.push_back(h);
    }
    if (on_event) on_event(h);
    return S_OK;
  }

  std::atomic<long> references_{0};
  std::mutex lock_;
  std::vector<Heard> heard_;
};

// Dispatches this thread's messages until `done` holds. It waits for as long as that takes: on
// the virtual clock time may race ahead while other threads wait, so no time limit here would
// mean anything (the test's own time-out ends a test that never gets there).
inline void pump_until(const std::function<bool()>& done) {
  while (!done()) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
  }
}

// Dispatches whatever is waiting for this thread now.
inline void pump_waiting() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&message);
}

// A device made as its class factory makes it, released at the end.
class DeviceHolder {
 public:
  DeviceHolder() {
    HRESULT hr = S_OK;
    object_ = FotrixDevice::CreateObject(nullptr, &hr);
    result_ = hr;
    if (object_ && SUCCEEDED(hr)) {
      device_ = static_cast<FotrixDevice*>(object_);
      object_->NonDelegatingAddRef();
    } else {
      delete object_;
      object_ = nullptr;
    }
  }
  ~DeviceHolder() {
    if (object_) object_->NonDelegatingRelease();
  }
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  HRESULT result() const { return result_; }
  FotrixDevice* operator->() const { return device_; }
  FotrixDevice& operator*() const { return *device_; }
  explicit operator bool() const { return device_ != nullptr; }

 private:
  ComUtilsObject* object_ = nullptr;
  FotrixDevice* device_ = nullptr;
  HRESULT result_ = E_FAIL;
};

}  // namespace fotrixp::test
