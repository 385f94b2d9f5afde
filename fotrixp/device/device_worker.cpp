// The device's worker thread and what it runs: the idle handshake with the client's setters,
// preparing the port and camera, the acquire, process and preview jobs, and Abort.
#include "device/fotrix_device.h"
#include "win/memory.h"
#include "win/thread.h"
#include "win/wait.h"

namespace fotrixp {

DWORD FotrixDevice::WorkerMain(LPVOID device) {
  static_cast<FotrixDevice*>(device)->RunWorker();
  return 0;
}

void FotrixDevice::RunWorker() {
  worker_thread_id_.store(GetCurrentThreadId());
  const HANDLE events[] = {quit_.get(), idle_request_.get(), acquire_job_.get(), process_job_.get(),
                          preview_job_.get()};
  for (;;) {
    // The lowest signalled index comes first: quit, then an idle request, then the jobs.
    switch (WaitForMultipleObjects(5, events, FALSE, INFINITE)) {
      case WAIT_OBJECT_0:
        SetEvent(worker_ended_.get());
        return;
      case WAIT_OBJECT_0 + 1: SetEvent(idle_acknowledged_.get()); break;
      case WAIT_OBJECT_0 + 2: RunJob(acquire_pending_, &FotrixDevice::AcquireJob); break;
      case WAIT_OBJECT_0 + 3: RunJob(process_pending_, &FotrixDevice::ProcessJob); break;
      case WAIT_OBJECT_0 + 4: RunJob(preview_pending_, &FotrixDevice::PreviewJob); break;
      default: return;
    }
  }
}

void FotrixDevice::RunJob(std::atomic<bool>& pending, void (FotrixDevice::*job)()) {
  // Active before the job stops being pending, so that a waiter never sees neither.
  job_active_.store(true);
  pending.store(false);
  (this->*job)();
  job_active_.store(false);
  SetEvent(job_ended_.get());
}

void FotrixDevice::WaitForJobs() {
  for (;;) {
    ResetEvent(job_ended_.get());
    if (!acquire_pending_.load() && !process_pending_.load() && !preview_pending_.load() && !job_active_.load())
      return;
    WaitForSingleObject(job_ended_.get(), INFINITE);
  }
}

bool FotrixDevice::WaitForIdle(DWORD timeout_ms) {
  // An acknowledgement left over from an earlier wait that timed out must not answer this one.
  ResetEvent(idle_acknowledged_.get());
  SetEvent(idle_request_.get());
  return WaitForSingleObject(idle_acknowledged_.get(), timeout_ms) == WAIT_OBJECT_0;
}

void FotrixDevice::SignalJob(HANDLE event, std::atomic<bool>& pending) {
  pending.store(true);
  SetEvent(event);
}

HRESULT FotrixDevice::PrepareDevice() {
  EnterCriticalSection(&lock_);
  HRESULT result = S_OK;
  if (prepared_.load()) {
    result = S_OK;
  } else if (!transport_ || lpt_port_ < 0) {
    result = FTX_E_NOTREADY;
  } else if (!transport_->LockPort()) {
    result = FTX_E_NOTREADY;
  } else {
    // From here a failure lets the port go again.
    if (!transport_->SetPower(TRUE, 1)) {
      result = FTX_E_NOTREADY;
    } else {
      transport_->SetTermination(terminated_);
      if (!EnsureRawFrame() || !raw_frame_->BeginAcquisition(camera_source_, color_source_, negative_)) {
        result = FTX_E_NOTREADY;
      } else if (AbortRequested()) {
        transport_->SetPower(FALSE, 1);
        transport_->ResetStatusHold();
        result = FTX_E_NOTREADY;
      }
    }
    if (FAILED(result)) {
      transport_->UnlockPort();
    } else {
      prepared_.store(TRUE);
      NotifySinks([](IFotrixNotify* sink) { sink->ReadyToSnap(); });
    }
  }
  LeaveCriticalSection(&lock_);
  return result;
}

void FotrixDevice::UnprepareDevice() {
  EnterCriticalSection(&lock_);
  if (prepared_.exchange(FALSE) && transport_) transport_->UnlockPort();
  LeaveCriticalSection(&lock_);
}

void FotrixDevice::AcquireJob() {
  job_running_.store(TRUE);
  if (FAILED(PrepareDevice())) {
    UnprepareDevice();
    job_running_.store(FALSE);
    return;
  }
  if (!AbortRequested()) {
    const auto acquire = device_services().acquire;
    const int result = acquire ? acquire(*this, *raw_frame_, *transport_) : 2;
    if (result == 1) {
      NotifySinks([](IFotrixNotify* sink) { sink->VideoAvailChanged(FALSE); });
      job_running_.store(FALSE);
      RequestAbort();
      UnprepareDevice();
      return;
    }
    if (result != 0) RequestAbort();
  }
  if (AbortRequested()) {
    transport_->SetPower(FALSE, 1);
    transport_->ResetStatusHold();
  }
  job_running_.store(FALSE);
  IFotrixNotify* queued = QueuedSinkReference();
  if (queued && !AbortRequested()) {
    UnprepareDevice();
    queued->DataAvailable();
  } else {
    if (IFotrixNotify* direct = DirectSinkReference()) {
      direct->DataAvailable();
      direct->Release();
    }
    UnprepareDevice();
  }
  if (queued) queued->Release();
}

void FotrixDevice::ProcessJob() {
  HGLOBAL image = image_buffer_;
  HRESULT result = E_INVALIDARG;
  if (image) {
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
    if (!header) {
      RequestAbort();
      return;
    }
    BYTE* bits = reinterpret_cast<BYTE*>(header) + header->biSize + header->biClrUsed * sizeof(RGBQUAD);
    result = ProcessInto(header, bits);
    GlobalUnlock(image);
    if (result == S_OK) NotifySinks([image](IFotrixNotify* sink) { sink->PictureAvailable(image); });
  }
  if (result == E_INVALIDARG) {
    ReportError(FTX_E_INVALIDBUFFER);
  } else if (FAILED(result)) {
    ReportError(result);
  }
}

void FotrixDevice::PreviewJob() {
  if (SUCCEEDED(PrepareDevice())) {
    if (!transport_->RunPreview()) {
      UnprepareDevice();
    } else if (AbortRequested()) {
      transport_->SetPower(FALSE, 1);
      transport_->ResetStatusHold();
      UnprepareDevice();
    }
  }
  job_running_.store(FALSE);
  preview_mode_.store(FALSE);
  busy_.store(FALSE);
}

HRESULT FotrixDevice::Abort() {
  ResetEvent(acquire_job_.get());
  ResetEvent(process_job_.get());
  ResetEvent(preview_job_.get());
  acquire_pending_.store(false);
  process_pending_.store(false);
  preview_pending_.store(false);
  // A SnapAndWait waiting for jobs that will not run now looks again.
  SetEvent(job_ended_.get());
  RequestAbort();
  if (preview_mode_.load() && transport_) transport_->StopPreview();
  HRESULT result;
  if (GetCurrentThreadId() == worker_thread_id_.load()) {
    result = FTX_E_WRONGTHREAD;
  } else {
    result = WaitForIdle(10000) ? S_OK : E_FAIL;
  }
  {
    std::lock_guard guard(sinks_lock_);
    if (proxy_) proxy_->Drain();
  }
  // The port is let go with the prepared state, so that no lock on it outlives the abort. On
  // the worker the running job lets it go as it ends.
  if (result != FTX_E_WRONGTHREAD) UnprepareDevice();
  abort_.store(FALSE);
  return result;
}

}  // namespace fotrixp
