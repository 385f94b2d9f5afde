#include "server/notify_sink.h"

#include "fotrix/fotrix_ids.h"
#include "olecontrol/module_state.h"
#include "pixvert/ids.h"
#include "server/device_errors.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "win/mmsystem.h"

namespace fotrix {

HRESULT ControlSinkBase::SinkQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  IUnknown* answer = nullptr;
  if (riid == IID_IFotrixNotify) answer = &control_.notify_sink_;
  else if (riid == IID_IFotrixProgress) answer = &control_.progress_sink_;
  else if (riid == IID_IFotrixCtrlPrivate) answer = &control_.private_sink_;
  if (answer == nullptr) return control_.ExternalQueryInterface(riid, ppv);
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

ULONG ControlSinkBase::SinkAddRef() { return control_.ExternalAddRef(); }
ULONG ControlSinkBase::SinkRelease() { return control_.ExternalRelease(); }

// ---- The device's notifications ------------------------------------------------------------

// Taking over processed pictures and drawing frames belong to the picture pipeline, which the
// control does not run yet: the frames go back to the device so that it keeps previewing.
HRESULT NotifySink::PictureAvailable(HGLOBAL) { return S_OK; }
HRESULT NotifySink::DataAvailable() { return S_OK; }
HRESULT NotifySink::PreviewAvailable(HGLOBAL, IFotrixPreview* source) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (source != nullptr) source->ReleasePreviewFrame();
  return S_OK;
}

HRESULT NotifySink::FieldSnapped() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  StopSounds();
  SoundCue("SnapPic", SND_ASYNC | SND_NODEFAULT);
  control_.FireEvent(kEventFieldSnapped);
  return S_OK;
}

HRESULT NotifySink::LineProcessed(short, BYTE*) { return S_OK; }

HRESULT NotifySink::ReadyToSnap() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.FireEvent(kEventReadyToSnap);
  return S_OK;
}

HRESULT NotifySink::PowerChanged(BOOL on) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.FireEvent(kEventPowerChanged, EventArg::boolean(on));
  return S_OK;
}

// The device reports the video-through switch; containers hear whether the camera's own signal
// is in use, which is the opposite.
HRESULT NotifySink::VideoThruChanged(BOOL on) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.FireEvent(kEventVideoThruChanged, EventArg::boolean(on ? FALSE : TRUE));
  return S_OK;
}

HRESULT NotifySink::BatteryLowChanged(BOOL low) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (low) SoundCue("LowBatt", SND_ASYNC | SND_NODEFAULT);
  control_.FireEvent(kEventBatteryLowChanged, EventArg::boolean(low));
  return S_OK;
}

HRESULT NotifySink::VideoHotChanged(BOOL hot) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.FireEvent(kEventVideoHotChanged, EventArg::boolean(hot));
  return S_OK;
}

HRESULT NotifySink::VideoAvailChanged(BOOL available) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.OnVideoAvailChanged(available);
  return S_OK;
}

HRESULT NotifySink::Error(HRESULT hr, int) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return control_.RaiseDeviceError(hr) ? S_OK : E_NOTIMPL;
}

HRESULT NotifySink::QueryNotify(BOOL) { return E_NOTIMPL; }

// The phases and counts show on the panel's progress display, which only a shown UI frame has.
HRESULT NotifySink::ProgressChanged(int, short, short) { return 0; }

// ---- The progress object -------------------------------------------------------------------
// Without a UI frame there is no progress display to drive.
HRESULT ProgressSink::BeginProgress() { return S_OK; }
HRESULT ProgressSink::EndProgress() { return S_OK; }
HRESULT ProgressSink::SetProgressState(LONG) { return S_OK; }
HRESULT ProgressSink::UpdateProgress(ProgressInfo*) { return S_OK; }

}  // namespace fotrix
