// IFotrixAcquire: snaps, the acquisition settings and their rules, and processing into a DIB.
#include "device/device_dib.h"
#include "device/fotrix_device.h"
#include "win/memory.h"
#include "win/wait.h"

namespace fotrixp {

// Settles where the picture goes, readies the device, then queues the acquire and the process job.
// A given block also sets the final size, because ProcessInto refuses a header that differs from
// the settings; without one, a buffer of the current size is allocated. A later failure leaves the
// new size and buffer in place.
HRESULT FotrixDevice::SnapInto(HGLOBAL dib) {
  if (!transport_) return FTX_E_NOTREADY;
  if (dib) {
    short width = 0, height = 0;
    if (!IsSnapDib(dib, width, height)) return E_INVALIDARG;
    if (HRESULT hr = SetFinalSize(width, height, 24); FAILED(hr)) return hr;
    if (HRESULT hr = SetImageBuffer(dib); FAILED(hr)) return hr;
  } else {
    HGLOBAL image = nullptr;
    if (HRESULT hr = AllocImageBuffer(&image); FAILED(hr)) return hr;
    if (HRESULT hr = SetImageBuffer(image); FAILED(hr)) {
      // The refused buffer was never stored, so this is the last place that knows its handle.
      GlobalFree(image);
      return hr;
    }
  }
  HRESULT result = S_OK;
  if (preview_mode_.load()) {
    transport_->StopPreview();
  } else {
    result = PrepareDevice();
  }
  if (FAILED(result)) {
    ReportError(result);
    return result;
  }
  // The flag is cleared before the jobs are signalled: clearing it afterwards could wipe out an
  // abort meant for this snap.
  abort_.store(FALSE);
  SignalJob(acquire_job_.get(), acquire_pending_);
  SignalJob(process_job_.get(), process_pending_);
  return S_OK;
}

// Queues the acquire job alone, so the frame stays raw until Process is called. The image buffer
// and final size are not touched.
HRESULT FotrixDevice::Snap() {
  if (!transport_) return FTX_E_NOTREADY;
  if (busy_.load()) return FTX_E_SNAPPING;
  HRESULT result = S_OK;
  if (preview_mode_.load()) {
    transport_->StopPreview();
  } else {
    result = PrepareDevice();
  }
  if (FAILED(result)) {
    ReportError(result);
    return result;
  }
  abort_.store(FALSE);
  SignalJob(acquire_job_.get(), acquire_pending_);
  return S_OK;
}

// A snap that cannot start returns its error without waiting. S_OK does not carry how the jobs
// themselves ended.
HRESULT FotrixDevice::SnapAndWait(HGLOBAL dib) {
  if (HRESULT hr = SnapInto(dib); FAILED(hr)) return hr;
  // The worker answers an idle request before it takes a job, so waiting for idle alone would
  // return before the snap was taken: wait until both jobs have run.
  WaitForJobs();
  return S_OK;
}

HRESULT FotrixDevice::GetSnapMode(int* mode) {
  if (!mode) return E_INVALIDARG;
  *mode = snap_mode_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetSnapMode(int mode) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  if (mode < kFotrixSnapMoving || mode > kFotrixSnapHQ35ns) return E_INVALIDARG;
  snap_mode_.store(mode);
  // This mode goes with the camera source, so choosing it switches the source on.
  // SetCameraSource(FALSE) is the reverse and falls back to HQ; neither call leads back into the
  // other, so the pair ends after one step.
  if (mode == kFotrixSnapHQ35ns && !camera_source_.load()) SetCameraSource(TRUE);
  EnterCriticalSection(&lock_);
  // Reads snap_mode_, so the new mode must be stored by now. The crop limit depends on it, and
  // crops that fitted the old mode may be too wide for the new one.
  ClampCropsToMode();
  // An existing frame is refitted in place and not replaced, so a reference to it held by a
  // running raw load stays valid. When memory fails, the new mode is already set.
  bool fitted = raw_frame_ ? raw_frame_->Fit(mode) : (raw_frame_ = FotrixRawFrame::Create(mode)) != nullptr;
  LeaveCriticalSection(&lock_);
  return fitted ? S_OK : E_OUTOFMEMORY;
}

HRESULT FotrixDevice::GetCameraSource(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = camera_source_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetCameraSource(BOOL on) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  camera_source_.store(on);
  if (!on && snap_mode_.load() == kFotrixSnapHQ35ns) return SetSnapMode(kFotrixSnapHQ);
  return S_OK;
}

HRESULT FotrixDevice::GetColorSource(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = color_source_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetColorSource(BOOL on) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  color_source_.store(on);
  return S_OK;
}

HRESULT FotrixDevice::GetNegative(BOOL* on) {
  if (!on) return E_INVALIDARG;
  *on = negative_.load();
  return S_OK;
}

HRESULT FotrixDevice::SetNegative(BOOL on) {
  if (HRESULT hr = BusyCheck(); FAILED(hr)) return hr;
  negative_.store(on);
  return S_OK;
}

HRESULT FotrixDevice::SaveAcquireOptions() {
  AcquireOptions options;
  short port = 0;
  int mode = 0;
  BOOL camera = FALSE, color = FALSE, negative = FALSE, terminated = FALSE, svideo = FALSE, saver = FALSE;
  GetLptPort(&port);
  GetSnapMode(&mode);
  GetCameraSource(&camera);
  GetColorSource(&color);
  GetNegative(&negative);
  GetTerminated(&terminated);
  GetSVideo(&svideo);
  GetPowerSaver(&saver);
  // Going through a signed 32-bit value keeps the sign: port -1 is stored as 0xFFFFFFFF.
  options.lpt = DWORD(std::int32_t(port));
  options.snap_mode = DWORD(mode);
  options.camera = camera;
  options.color = color;
  options.negative = negative;
  options.terminated = terminated;
  options.svideo = svideo;
  options.power_saver = saver;
  WriteAcquireOptions(options);
  return S_OK;
}

HRESULT FotrixDevice::LoadAcquireOptions() {
  const AcquireOptions options = ReadAcquireOptions();
  lock_port_options_ = options;
  // The mode goes first so that the stored camera switch has the last word: HQ35ns turns the
  // source on, and a stored 0 then turns it off and drops the mode to HQ. A mode out of range is
  // refused and the current one stays.
  SetSnapMode(int(options.snap_mode));
  SetCameraSource(options.camera != 0);
  SetColorSource(options.color != 0);
  SetNegative(options.negative != 0);
  // Stored directly, because SetTerminated and SetSVideo need a port they can lock and each
  // changes the other's flag. The input itself is not switched here.
  terminated_.store(options.terminated != 0);
  svideo_.store(options.svideo != 0);
  SetPowerSaver(options.power_saver != 0);
  return S_OK;
}

HRESULT FotrixDevice::ProcessInto(BITMAPINFOHEADER* header, BYTE* bits) {
  if (!header || !bits) return E_INVALIDARG;
  // Held for the whole picture, so the size, the settings and the raw frame stay the same from the
  // first line to the last.
  EnterCriticalSection(&lock_);
  const int width = settings_.width, height = settings_.height;
  HRESULT result = S_OK;
  const DeviceServices& services = device_services();
  if (header->biWidth != width || header->biHeight != height || header->biBitCount != 24) {
    result = E_INVALIDARG;
  } else if (abort_.exchange(FALSE)) {
    result = FTX_S_ABORTED;
  } else if (!raw_frame_ || !raw_frame_->complete) {
    result = E_INVALIDARG;
  } else if (!services.prepare_processing || !services.produce_line) {
    result = E_NOTIMPL;
  } else {
    services.prepare_processing(*this, *raw_frame_);
    const std::size_t stride = DibStride(width);
    for (int line = 0; line < height; ++line) {
      BYTE* row = bits + std::size_t(height - 1 - line) * stride;
      services.produce_line(*this, *raw_frame_, line, row);
      if (abort_.exchange(FALSE)) {
        result = FTX_S_ABORTED;
        break;
      }
      // Sinks run with lock_ held. One that waits for another thread which needs the lock would
      // never return.
      NotifySinks([line, row](IFotrixNotify* sink) { sink->LineProcessed(short(line), row); });
    }
  }
  LeaveCriticalSection(&lock_);
  return result;
}

}  // namespace fotrixp
