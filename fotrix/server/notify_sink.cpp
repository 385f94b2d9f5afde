/*
 * Turns callbacks from the capture device and the picture library into control events, panel
 * updates and calls on the control. The sinks hold only a reference to the control, so what must
 * last between calls, such as the last progress phase, lives there. A notification handler that
 * touches the control first switches to this module's MFC state, then passes the call on or
 * updates the panel and fires an event. A reference taken on a sink is counted on the control.
 */
#include "server/notify_sink.h"

#include <cstdint>

#include "fotrix/fotrix_ids.h"
#include "olecontrol/module_state.h"
#include "pixvert/ids.h"
#include "server/device_errors.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_dispids.h"
#include "ui/panel_window.h"
#include "win/mmsystem.h"

namespace fotrix {

HRESULT ControlSinkBase::SinkQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  IUnknown* answer = nullptr;
  // Each answer is the sink member inside the control, not a new object, so the pointer is good
  // only as long as the control lives.
  if (riid == IID_IFotrixNotify) answer = &control_.notify_sink_;
  else if (riid == IID_IFotrixProgress) answer = &control_.progress_sink_;
  else if (riid == IID_IFotrixCtrlPrivate) answer = &control_.private_sink_;
  // IUnknown also goes this way, so a sink gives the same identity as the control, as COM asks of
  // interfaces that share one object.
  if (answer == nullptr) return control_.ExternalQueryInterface(riid, ppv);
  // The caller owns a reference to what it receives. This one passes through the sink to the
  // control's count and must be matched by a Release.
  answer->AddRef();
  *ppv = answer;
  return S_OK;
}

ULONG ControlSinkBase::SinkAddRef() { return control_.ExternalAddRef(); }
ULONG ControlSinkBase::SinkRelease() { return control_.ExternalRelease(); }

// ---- The device's notifications ------------------------------------------------------------

HRESULT NotifySink::PictureAvailable(HGLOBAL dib) {
  // The device calls in from outside, when another module's MFC state may be current. The macro
  // puts this module's state in place until the method returns, so it has to come before any work
  // on the control.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return control_.OnPictureAvailable(dib);
}

HRESULT NotifySink::DataAvailable() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return control_.OnDataAvailable();
}

HRESULT NotifySink::PreviewAvailable(HGLOBAL dib, IFotrixPreview* source) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return control_.OnPreviewAvailable(dib, source);
}

HRESULT NotifySink::FieldSnapped() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  control_.OnFieldSnapped();
  return S_OK;
}

HRESULT NotifySink::LineProcessed(short line, BYTE* row) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return control_.OnLineProcessed(line, row);
}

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
  // Only the change to low sounds; the change back is silent. SND_ASYNC returns while the sound
  // plays, and SND_NODEFAULT plays nothing when the sound is not found.
  if (low) SoundCue("LowBatt", SND_ASYNC | SND_NODEFAULT);
  // The panel may be absent, and the event below fires either way.
  if (FotrixPanelWindow* panel = control_.UiPanel()) panel->SetBatteryLow(low != FALSE);
  control_.FireEvent(kEventBatteryLowChanged, EventArg::boolean(low));
  return S_OK;
}

HRESULT NotifySink::VideoHotChanged(BOOL hot) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (FotrixPanelWindow* panel = control_.UiPanel()) panel->SetVideoHot(hot != FALSE);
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
  // The control decides whether it handles the error; E_NOTIMPL tells the caller that it did not.
  return control_.RaiseDeviceError(hr) ? S_OK : E_NOTIMPL;
}

HRESULT NotifySink::QueryNotify(BOOL) { return E_NOTIMPL; }

// The phases and counts show on the panel's progress display; a user who asks to stop there
// aborts the work.
HRESULT NotifySink::ProgressChanged(int phase, short done, short total) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  FotrixPanelWindow* panel = control_.UiPanel(false);
  // Leaves before the phase is remembered, so a phase first reported without a panel still gets
  // its text once a panel is there.
  if (panel == nullptr) return 0;
  // The text changes only with the phase: reports for phases 0, 0, 1 call ShowText12 once and then
  // ShowText13. Another phase is remembered but leaves the text as it was.
  if (phase != control_.last_progress_phase_) {
    if (phase == 0) panel->ShowText12();
    else if (phase == 1) panel->ShowText13();
    control_.last_progress_phase_ = phase;
  }
  // The counts arrive as signed shorts but are read as unsigned: 40000 rows come in as -25536 and
  // are 40000 again after the cast.
  if (!panel->ShowProgress(std::uint16_t(done), std::uint16_t(total))) return 0;
  control_.Abort();
  control_.LeavePreviewForAbort();
  // 1 is returned only after an abort; the paths that let the work go on return 0.
  return 1;
}

// ---- The progress object -------------------------------------------------------------------
// It drives the panel's progress display while the UI shows.
HRESULT ProgressSink::BeginProgress() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (FotrixPanelWindow* panel = control_.UiPanel(false)) panel->BeginProgress();
  return S_OK;
}

HRESULT ProgressSink::EndProgress() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  if (FotrixPanelWindow* panel = control_.UiPanel(false)) panel->EndProgress();
  return S_OK;
}

// Accepted and ignored, so a caller that reports states does not see a failure.
HRESULT ProgressSink::SetProgressState(LONG) { return S_OK; }

HRESULT ProgressSink::UpdateProgress(ProgressInfo* info) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  FotrixPanelWindow* panel = control_.UiPanel();
  if (panel == nullptr || info == nullptr) return S_OK;
  const auto done = std::uint16_t(std::uint32_t(info->pass + 1) * std::uint32_t(info->rowsDone));
  const auto total = std::uint16_t(std::uint32_t(info->passCount) * std::uint32_t(info->rowsTotal));
  panel->ShowProgress(done, total);
  return S_OK;
}

}  // namespace fotrix
