// The device object's life: construction on Windows 95/98 or NT only, the worker, the sinks and
// the proxy, and destruction.
#include "device/fotrix_device.h"

#include <new>
#include <utility>

#include "win/memory.h"
#include "win/sysinfo.h"
#include "win/thread.h"
#include "win/wait.h"

namespace fotrixp {

// Null means the allocation failed. A failure inside the constructor still yields an object and
// shows only in *hr, so a caller has to look at both.
ComUtilsObject* FotrixDevice::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) FotrixDevice(outer, hr);
}

FotrixDevice::FotrixDevice(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {
  InitializeCriticalSection(&lock_);
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  // When the version call fails platform_ stays 0, which matches neither accepted platform, so
  // construction ends with E_FAIL.
  if (GetVersionExA(&version)) platform_ = version.dwPlatformId;
  if (platform_ != VER_PLATFORM_WIN32_WINDOWS && platform_ != VER_PLATFORM_WIN32_NT) {
    if (hr) *hr = E_FAIL;
    return;
  }
  NotifyWindow();
  RegisterNotifyTarget(this);
  // The manual-reset events here are worker_ended_ and job_ended_. WaitForJobs resets job_ended_
  // itself before it looks at the flags, so a job ending in between still wakes it. The others
  // reset as a wait takes them, so one signal starts one job or answers one request.
  worker_ended_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  idle_acknowledged_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  quit_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  idle_request_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  acquire_job_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  process_job_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  preview_job_.reset(CreateEventA(nullptr, FALSE, FALSE, nullptr));
  job_ended_.reset(CreateEventA(nullptr, TRUE, FALSE, nullptr));
  for (const norv::OwnedHandle* event : {&worker_ended_, &idle_acknowledged_, &quit_, &idle_request_, &acquire_job_,
                                         &process_job_, &preview_job_, &job_ended_}) {
    if (!event->valid()) {
      if (hr) *hr = E_OUTOFMEMORY;
      return;
    }
  }
  // Started only once every event is valid, because RunWorker copies the handles into its wait
  // array as it begins.
  worker_.reset(CreateThread(nullptr, 0, WorkerMain, this, 0, nullptr));
  if (!worker_.valid()) {
    if (hr) *hr = E_OUTOFMEMORY;
    return;
  }
  // Tells the destructor that there is a worker to abort and join. After the earlier returns there
  // is none, and it goes straight to the handles and sinks.
  constructed_ = true;
  LoadAcquireOptions();
  LoadProcessOptions();
}

FotrixDevice::~FotrixDevice() {
  // No window message reaches this device from here on.
  UnregisterNotifyTarget(this);
  if (constructed_) {
    Abort();
    if (preview_buffer_owned_ && preview_buffer_) {
      HGLOBAL owned = preview_buffer_;
      // Cleared before the transport attaches again, so that PreviewBuffer() already answers null
      // then, and the block is freed only after the transport has let go of it.
      preview_buffer_ = nullptr;
      if (transport_) transport_->AttachPreviewBuffer();
      GlobalFree(owned);
    }
    // The worker must be gone before anything it uses is: jobs end at the abort.
    SetEvent(quit_.get());
    // Waits for the thread itself and not for worker_ended_, since the worker is still inside
    // RunWorker when it sets that event. Only after this can the events, raw frame and transport
    // be destroyed.
    WaitForSingleObject(worker_.get(), INFINITE);
  }
  worker_.close();
  for (norv::OwnedHandle* event : {&worker_ended_, &idle_acknowledged_, &quit_, &idle_request_, &acquire_job_,
                                   &process_job_, &preview_job_, &job_ended_})
    event->close();
  raw_frame_.reset();
  if (transport_) {
    transport_->SetPower(FALSE, 1);
    transport_.reset();
  }
  IFotrixNotify* client = nullptr;
  IFotrixNotify* direct = nullptr;
  FotrixNotifyProxy* proxy = nullptr;
  {
    // The pointers are taken out under the lock and released after it. A release may run client
    // code that calls back into the device, and this mutex cannot be locked twice by one thread.
    std::lock_guard guard(sinks_lock_);
    client = std::exchange(client_sink_, nullptr);
    proxy = std::exchange(proxy_, nullptr);
    direct = std::exchange(direct_sink_, nullptr);
  }
  if (client) client->Release();
  if (proxy) proxy->NonDelegatingRelease();
  if (direct) direct->Release();
  DeleteCriticalSection(&lock_);
}

// Each cast picks the base whose method table the caller expects. Both acquire ids share one
// pointer, as do both preview ids, and any other id goes to the base class.
HRESULT FotrixDevice::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IFotrixAcquire || riid == IID_IFotrixAcquire2)
    return ComUtilsGetInterface(static_cast<IFotrixAcquire*>(this), ppv);
  if (riid == IID_IFotrixPort) return ComUtilsGetInterface(static_cast<IFotrixPort*>(this), ppv);
  if (riid == IID_IFotrixProcess) return ComUtilsGetInterface(static_cast<IFotrixProcess*>(this), ppv);
  if (riid == IID_IFotrixPreview || riid == IID_IFotrixPreview2)
    return ComUtilsGetInterface(static_cast<IFotrixPreview*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(riid, ppv);
}

HRESULT FotrixDevice::Advise(IFotrixNotify* sink) {
  // The new reference comes before the old one is released, so advising the same sink again cannot
  // destroy it.
  if (sink) sink->AddRef();
  IFotrixNotify* old = nullptr;
  FotrixNotifyProxy* old_proxy = nullptr;
  HRESULT result = S_OK;
  // The window's lock comes before the sinks' lock (its procedure takes them in that order).
  const HWND window = sink ? NotifyWindow() : nullptr;
  {
    std::lock_guard guard(sinks_lock_);
    old = std::exchange(client_sink_, sink);
    if (!sink) {
      old_proxy = std::exchange(proxy_, nullptr);
    } else if (!proxy_) {
      // A proxy is made only for the first sink. Replacing one sink by another keeps it, and a
      // null sink drops it.
      HRESULT made = S_OK;
      auto* proxy = new (std::nothrow)
          FotrixNotifyProxy(*this, window, reinterpret_cast<LPARAM>(static_cast<NotifyTarget*>(this)), &made);
      if (proxy && SUCCEEDED(made)) {
        // The device's own reference, given back with NonDelegatingRelease when the proxy is
        // dropped here or in the destructor.
        proxy->NonDelegatingAddRef();
        proxy_ = proxy;
      } else {
        delete proxy;
        result = E_OUTOFMEMORY;
      }
    }
  }
  if (old) old->Release();
  if (old_proxy) old_proxy->NonDelegatingRelease();
  return result;
}

HRESULT FotrixDevice::AdviseDirect(IFotrixNotify* sink) {
  if (sink) sink->AddRef();
  IFotrixNotify* old = nullptr;
  {
    std::lock_guard guard(sinks_lock_);
    old = std::exchange(direct_sink_, sink);
  }
  if (old) old->Release();
  return S_OK;
}

// Hands out the proxy and not the client's sink, so a notification made through it is queued.
// Without a proxy the answer is null even if a client sink is stored.
IFotrixNotify* FotrixDevice::QueuedSinkReference() {
  std::lock_guard guard(sinks_lock_);
  if (!proxy_) return nullptr;
  proxy_->NonDelegatingAddRef();
  return proxy_;
}

// The reference is added under the lock, so an AdviseDirect on another thread cannot release the
// last one before the caller has its own.
IFotrixNotify* FotrixDevice::DirectSinkReference() {
  std::lock_guard guard(sinks_lock_);
  if (direct_sink_) direct_sink_->AddRef();
  return direct_sink_;
}

IFotrixNotify* FotrixDevice::ClientSinkReference() {
  std::lock_guard guard(sinks_lock_);
  if (client_sink_) client_sink_->AddRef();
  return client_sink_;
}

// Reads both under one lock, so the pair never mixes the states before and after an Advise. Either
// may be null, and the caller releases those that are not.
void FotrixDevice::DeliveryReferences(FotrixNotifyProxy*& proxy, IFotrixNotify*& sink) {
  std::lock_guard guard(sinks_lock_);
  proxy = proxy_;
  if (proxy) proxy->NonDelegatingAddRef();
  sink = client_sink_;
  if (sink) sink->AddRef();
}

// No lock is held while the sinks are called. With neither a queued nor a direct sink the error
// goes unreported.
void FotrixDevice::ReportError(HRESULT hr) {
  NotifySinks([hr](IFotrixNotify* sink) { sink->Error(hr, kFotrixErrorFromDevice); });
}

}  // namespace fotrixp
