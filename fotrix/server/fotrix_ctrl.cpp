// The control's life: construction, destruction, binding the device and what the device's
// notifications change in the control.
#include "server/fotrix_ctrl.h"

#include <filesystem>

#include "ctlkit/control.h"
#include "dialogs/colour_depth_warning_dialog.h"
#include "dialogs/dialog_texts.h"
#include "fotrix/fotrix_errors.h"
#include "fotrix/fotrix_ids.h"
#include "olecontrol/module_state.h"
#include "pad/snap_pad.h"
#include "server/control_registry.h"
#include "server/device_errors.h"
#include "server/fotrix_dispids.h"
#include "server/fotrix_module.h"
#include "server/fotrix_pad_site.h"
#include "server/fotrix_viewer_site.h"
#include "server/fotrix_ui_link.h"
#include "ui/ui_frame.h"
#include "win/com.h"
#include "win/file.h"
#include "win/memory.h"
#include "win/mmsystem.h"

namespace fotrix {
namespace {

// The panel the UI frame shows, from the module's panel file; the panel library looks for the
// file's pictures beside it, so the folder is current while it reads.
ComRef<INorvPanel> CreatePanel() {
  ComRef<INorvPanel> panel;
  if (FAILED(CoCreateInstance(CLSID_NorvPanel, nullptr, CLSCTX_INPROC_SERVER, IID_INorvPanel,
                              reinterpret_cast<void**>(panel.put()))))
    return {};
  char previous[MAX_PATH] = {};
  const DWORD kept = GetCurrentDirectoryA(MAX_PATH, previous);
  SetCurrentDirectoryA((InstallPath() + "Panels\\").c_str());
  panel->SetPanelPath(ModulePanelFile().c_str());
  if (kept > 0 && kept < MAX_PATH) SetCurrentDirectoryA(previous);
  return panel;
}

}  // namespace

FotrixCtrl::FotrixCtrl() {
  InitializeIIDs(&DIID__DFotrix, &DIID__DFotrixEvents);
  // A page or form that hosts the control hears of keys and clicks on it through these.
  EnableStockEvents(STOCKEVENT_KEYPRESS | STOCKEVENT_CLICK | STOCKEVENT_DBLCLICK | STOCKEVENT_MOUSEDOWN |
                    STOCKEVENT_MOUSEUP);
  SetSourceName(kFotrixProgId);
  SetInitialSize(kFotrixInitialWidth, kFotrixInitialHeight);
  AddVerb(1, OwnString(9).empty() ? "Power Preview" : OwnString(9));
  {
    const char* wallpaper = ModuleResources() != nullptr ? ModuleResources()->LoadText(10) : nullptr;
    catalog_.Build(wallpaper != nullptr ? wallpaper : "Wallpaper");
  }
  UpdateRotation();
  CreateMovieRecording();
  panel_ = CreatePanel();
  if (!panel_) {
    const char* text = ModuleResources() != nullptr ? ModuleResources()->LoadText(1) : nullptr;
    FireError(FTX_CTL_E_NOPANEL, text != nullptr ? text : "The control panel could not be created.");
    return;
  }
  if (DisplayNeedsColourWarning(ReadRootDword("UIOptions", "Use16Colors", 0))) WarnOfLowColour();
  picture_.CreateEmpty();
  const char* name = ModuleResources() != nullptr ? ModuleResources()->LoadText(20) : nullptr;
  default_picture_name_ = name != nullptr ? name : "";
}

FotrixCtrl::~FotrixCtrl() {
  ClosePad();
  CloseUIFrame();
  if (preview_buffer_ != nullptr && preview_) preview_->FreePreviewBuffer(preview_buffer_);
  if (image_buffer_ != nullptr && process_) process_->FreeImageBuffer(image_buffer_);
  FreeKeptRawBlock();
  StopSounds();
  UnbindDevice();
}

void FotrixCtrl::WarnOfLowColour() {
  CColorDepthWarningDlg dialog(nullptr);
  dialog.first_part = CString(LibraryText(ModuleResources(), 21));
  dialog.second_part = CString(LibraryText(ModuleResources(), 22));
  PreModalDialog();
  dialog.DoModal();
  PostModalDialog();
}

void FotrixCtrl::DisplayError(SCODE, const std::string& description, const std::string&, const std::string&, UINT) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  MessageBoxA(GetSafeHwnd(), description.c_str(), "Fotrix", MB_OK);
}

// ---- The device ---------------------------------------------------------------------------

void FotrixCtrl::UnbindDevice() {
  preview_ = {};
  process_ = {};
  port_ = {};
  if (acquire_) {
    acquire_->Abort();
    // Advise(NULL) gives back the reference the device held on the sink, which the binding
    // dropped from the control's count.
    acquire_->Advise(nullptr);
    acquire_ = {};
  }
}

bool FotrixCtrl::BindDevice(const std::string& requested) {
  std::string format = requested;
  if (format == "Default") {
    format = ReadText(kAcquireOptionsKey, "VideoFormat", 128).value_or("");
    if (format.empty()) format = "NTSC";
  }
  if (acquire_ && format == video_format_) return true;

  SetModifiedFlag();
  ui_shown_ = FALSE;
  if (preview_buffer_ != nullptr && preview_) preview_->FreePreviewBuffer(preview_buffer_);
  preview_buffer_ = nullptr;
  if (image_buffer_ != nullptr && process_) process_->FreeImageBuffer(image_buffer_);
  image_buffer_ = nullptr;
  UnbindDevice();

  const bool pal = format == "PAL";
  ComRef<IFotrixAcquire> acquire;
  if (FAILED(CoCreateInstance(pal ? CLSID_FotrixDevicePAL : CLSID_FotrixDeviceNTSC, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IFotrixAcquire, reinterpret_cast<void**>(acquire.put()))))
    return false;
  ComRef<IFotrixPort> port;
  ComRef<IFotrixProcess> process;
  ComRef<IFotrixPreview> preview;
  if (FAILED(acquire->QueryInterface(IID_IFotrixPort, reinterpret_cast<void**>(port.put()))) ||
      FAILED(acquire->QueryInterface(IID_IFotrixProcess, reinterpret_cast<void**>(process.put()))) ||
      FAILED(acquire->QueryInterface(IID_IFotrixPreview, reinterpret_cast<void**>(preview.put()))))
    return false;
  if (FAILED(acquire->Advise(&notify_sink_))) return false;
  // The device's reference on the sink must not keep the control alive.
  notify_sink_.Release();
  acquire_ = std::move(acquire);
  port_ = std::move(port);
  process_ = std::move(process);
  preview_ = std::move(preview);
  pal_ = pal ? TRUE : FALSE;

  const SHORT type = preview_type_;
  preview_type_ = type == 0 ? 1 : 0;  // so that the buffer is taken for the new device
  SetPreviewType(type);
  video_format_ = format;
  return true;
}

// ---- Notifications that change the control --------------------------------------------------

void FotrixCtrl::OnVideoAvailChanged(BOOL available) {
  if (previewing_) {
    // The preview goes on and shows noise while there is no signal.
    if (UIShown()) available ? Ui().StopNoise() : Ui().StartNoise();
  } else if (!available) {
    // A snap without a signal can only fail: everything stops. Abort silences the control, so
    // the warning loop starts after it.
    Abort();
    if (UIShown()) {
      const char* text = ModuleResources() != nullptr ? ModuleResources()->LoadText(19) : nullptr;
      FireError(FTX_CTL_E_VIDEOLOST, text != nullptr ? text : "");
      Ui().NotePreviewRunning();
    }
  }
  if (available) StopSounds();
  else SoundCue("NoVideo", SND_ASYNC | SND_NODEFAULT | SND_LOOP);
  if ((available != FALSE) != (video_available_ != FALSE)) {
    video_available_ = available ? TRUE : FALSE;
    FireEvent(kEventVideoAvailChanged, EventArg::boolean(available));
  }
}

bool FotrixCtrl::RaiseDeviceError(HRESULT code) {
  const DeviceErrorText error = DeviceErrorFor(code);
  // The panel's progress ends before the error is raised; for a busy device after it.
  const bool reset_after = code == FTX_E_BUSY;
  if (error.resets_panel && !reset_after)
    if (FotrixPanelWindow* panel = UiPanel()) panel->EndProgress();
  FireError(error.raised, error.text);
  if (error.resets_panel && reset_after)
    if (FotrixPanelWindow* panel = UiPanel()) panel->EndProgress();
  // No camera answers: with the UI shown, the user may pick another port.
  if ((code == FTX_E_NOTRANSPORT || code == FTX_E_NOTREADY) && UIShown() && ui_link_) ui_link_->AskForHardwarePort();
  return error.known;
}

}  // namespace fotrix
