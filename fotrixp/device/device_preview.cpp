// IFotrixPreview: the preview buffers and the preview job's start.
#include "device/device_dib.h"
#include "device/fotrix_device.h"
#include "win/memory.h"

namespace fotrixp {

HRESULT FotrixDevice::AllocGreyPreviewBuffer(HGLOBAL* dib) {
  if (!dib) return E_INVALIDARG;
  *dib = NewGreyPreviewDib();
  return *dib ? S_OK : E_OUTOFMEMORY;
}

HRESULT FotrixDevice::AllocColorPreviewBuffer(HGLOBAL* dib) {
  if (!dib) return E_INVALIDARG;
  *dib = NewColorPreviewDib();
  return *dib ? S_OK : E_OUTOFMEMORY;
}

HRESULT FotrixDevice::FreePreviewBuffer(HGLOBAL dib) {
  if (!dib) return E_INVALIDARG;
  // A running preview draws into the current buffer: it is let go first, or not freed.
  if (dib == preview_buffer_.load())
    if (HRESULT hr = SetPreviewBuffer(nullptr); FAILED(hr)) return hr;
  GlobalFree(dib);
  return S_OK;
}

HRESULT FotrixDevice::SetPreviewBuffer(HGLOBAL dib) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  // The transport writes whole preview frames: only blocks that hold one are taken.
  if (dib && !IsPreviewDib(dib)) return E_INVALIDARG;
  if (preview_buffer_owned_) {
    if (HGLOBAL owned = preview_buffer_.exchange(nullptr)) {
      if (transport_) transport_->AttachPreviewBuffer();
      GlobalFree(owned);
    }
    preview_buffer_owned_ = false;
  }
  preview_buffer_.store(dib);
  if (transport_) transport_->AttachPreviewBuffer();
  return S_OK;
}

HRESULT FotrixDevice::StartPreview() {
  if (!transport_) return FTX_E_NOTREADY;
  if (job_running_.load()) return FTX_E_BUSY;
  if (!preview_buffer_.load()) {
    HGLOBAL grey = NewGreyPreviewDib();
    if (!grey) return E_OUTOFMEMORY;
    if (HRESULT hr = SetPreviewBuffer(grey); FAILED(hr)) {
      GlobalFree(grey);
      return hr;
    }
    preview_buffer_owned_ = true;
  }
  busy_.store(TRUE);
  abort_.store(FALSE);
  const HRESULT result = PrepareDevice();
  if (FAILED(result)) {
    busy_.store(FALSE);
    ReportError(result);
    return result;
  }
  job_running_.store(TRUE);
  preview_mode_.store(TRUE);
  SignalJob(preview_job_.get(), preview_pending_);
  return S_OK;
}

HRESULT FotrixDevice::ReleasePreviewFrame() {
  if (!transport_) return FTX_E_NOTREADY;
  transport_->SignalFrameDone();
  return S_OK;
}

}  // namespace fotrixp
