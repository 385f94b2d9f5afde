// IFotrixPort: the transport for the port, preparing for a snap, and the video input's
// termination and S-Video choice.
#include "device/fotrix_device.h"

namespace fotrixp {

HRESULT FotrixDevice::GetLptPort(short* port) {
  if (!port) return E_INVALIDARG;
  *port = lpt_port_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetLptPort(short port) {
  if (transport_ && port != 0 && port == lpt_port_.load()) return S_OK;
  // The worker uses the transport: it changes only while the worker is idle.
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  EnterCriticalSection(&lock_);
  prepared_.store(FALSE);
  transport_.reset();
  const auto create = device_services().create_transport;
  transport_ = create ? create(*this, platform_) : nullptr;
  HRESULT result = S_OK;
  if (!transport_) {
    result = FTX_E_NOTRANSPORT;
  } else if (transport_->Open(WORD(port)) == 0) {
    result = FTX_E_NOTRANSPORT;
  } else {
    lpt_port_.store(port);
  }
  LeaveCriticalSection(&lock_);
  if (!transport_ && result == FTX_E_NOTRANSPORT) ReportError(FTX_E_NOTRANSPORT);
  return result;
}

HRESULT FotrixDevice::GetPortCount(int* count) {
  if (!count) return E_INVALIDARG;
  if (transport_) {
    *count = transport_->GetPortCount();
    return S_OK;
  }
  // Counting needs no open port: a transport made for the question will do.
  const auto create = device_services().create_transport;
  std::unique_ptr<FotrixTransport> counter = create ? create(*this, platform_) : nullptr;
  if (!counter) {
    *count = 0;
    return FTX_E_NOTRANSPORT;
  }
  *count = counter->GetPortCount();
  return S_OK;
}

HRESULT FotrixDevice::PrepareToSnap() {
  if (busy_.load()) return FTX_E_BUSY;
  abort_.store(FALSE);
  return PrepareDevice();
}

HRESULT FotrixDevice::GetTerminated(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = terminated_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetTerminated(BOOL on) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (on == terminated_.load()) return S_OK;
  if (!transport_ || !transport_->LockPort()) return FTX_E_NOTREADY;
  transport_->SetTermination(on);
  svideo_.store(FALSE);
  terminated_.store(on);
  transport_->UnlockPort();
  return S_OK;
}

HRESULT FotrixDevice::GetSVideo(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = svideo_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetSVideo(BOOL on) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (!transport_ || !transport_->LockPort()) return FTX_E_NOTREADY;
  // S-Video takes the input unterminated, and the reverse.
  terminated_.store(!on);
  transport_->SetTermination(!on);
  svideo_.store(on);
  transport_->UnlockPort();
  return S_OK;
}

HRESULT FotrixDevice::GetPowerSaver(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = power_saver_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetPowerSaver(BOOL on) {
  power_saver_.store(on);
  return S_OK;
}

}  // namespace fotrixp
