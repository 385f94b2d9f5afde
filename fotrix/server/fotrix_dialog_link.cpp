// What the control's UI opens of the control's dialogs and windows: the adjust page's power
// preview, the custom size, version and set-up file dialogs, and printing.
#include <cstring>
#include <memory>

#include "dialogs/custom_size_dialog.h"
#include "dialogs/dialog_texts.h"
#include "dialogs/fotrix_file_dialog.h"
#include "dialogs/fotrix_print.h"
#include "dialogs/port_dialogs.h"
#include "dialogs/power_preview.h"
#include "dialogs/version_info_dialog.h"
#include "olecontrol/module_state.h"
#include "server/control_registry.h"
#include "server/fotrix_ctrl.h"
#include "server/fotrix_module.h"
#include "server/fotrix_ui_link.h"
#include "ui/power_preview.h"
#include "view/control_palette.h"
#include "win/memory.h"
#include "win/message.h"

namespace fotrix {

namespace {

// The power preview the adjust page shows, over the control's rotation and palette.
class ControlPowerPreview final : public PowerPreview, public PowerPreviewOwner {
 public:
  // Handing out `this` here works because control_ is set in the initializer list, before the body
  // creates the window. A callback from the window's constructor can therefore use the control
  // already, but window_ is still null until make_unique returns, so the PowerPreviewOwner
  // overrides must not touch it.
  ControlPowerPreview(FotrixCtrl& control, HWND parent, const RECT& place, int video_format) : control_(control) {
    window_ = std::make_unique<CPowerPreviewWnd>(parent, place, video_format, this);
  }

  // ---- PowerPreviewOwner ------------------------------------------------------------------
  int RotateMode() override { return control_.GetRotateMode(); }
  // Rise and run go through the control's property setters, one after the other, so whatever those
  // setters trigger sees the new rise with the old run in between. Both are cut to 16 bits: 40000
  // would arrive as -25536.
  void SetRotation(int rise, int run) override {
    control_.SetRotateRise(static_cast<SHORT>(rise));
    control_.SetRotateRun(static_cast<SHORT>(run));
  }
  HPALETTE ControlPalette() override { return GetControlPalette(); }
  HINSTANCE Module() override { return AfxGetResourceHandle(); }
  std::string NewRawFileForPad() override { return control_.NewRawFileForPad(); }

  // ---- PowerPreview -----------------------------------------------------------------------
  HWND Window() const override { return window_->m_hWnd; }
  void SetOutputSize(int width, int height) override { window_->SetOutputSize(SIZE{width, height}); }
  // The RECT only carries four margins in the order left, top, right, bottom. GetCropMargins
  // unpacks them in the same order.
  void SetCropMargins(int left, int top, int right, int bottom) override {
    window_->SetCropMargins(RECT{left, top, right, bottom});
  }
  // The four pointers are written without a check, so callers must pass all of them. The zeroed
  // RECT makes the result 0 for a margin the window leaves unset.
  void GetCropMargins(int* left, int* top, int* right, int* bottom) override {
    RECT margins{};
    window_->GetCropMargins(margins);
    *left = margins.left, *top = margins.top, *right = margins.right, *bottom = margins.bottom;
  }
  void SetCropMode(bool on) override { window_->SetCropMode(on); }
  void SetZoomMode(bool on) override { window_->SetZoomMode(on); }
  // The row numbers are the contract with the caller and follow their own order: saturation is 0
  // and tint is 5, although the control's property ids start the colours with tint. Rows outside 0
  // to 8 are ignored.
  void SetColourValue(int row, int value) override {
    CPowerPreviewWnd& w = *window_;
    switch (row) {
      case 0: w.SetSaturation(value); break;
      case 1: w.SetBrightness(value); break;
      case 2: w.SetContrast(value); break;
      case 3: w.SetGamma(value); break;
      case 4: w.SetSharpness(value); break;
      case 5: w.SetTint(value); break;
      case 6: w.SetRed(value); break;
      case 7: w.SetGreen(value); break;
      case 8: w.SetBlue(value); break;
      default: break;
    }
  }
  bool UpdateFlag() const override { return window_->update() != FALSE; }
  void SetUpdateFlag(bool on) override { window_->SetUpdate(on); }
  // A null block, or one that cannot be locked, reaches the window as a null pointer. The lock
  // lasts only for this call, so the address is not guaranteed after it, and the unlock is skipped
  // when no lock was taken to keep the lock count balanced.
  void TakeRawData(HGLOBAL block) override {
    const BYTE* bytes = block != nullptr ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
    window_->TakeRawData(bytes);
    if (bytes != nullptr) GlobalUnlock(block);
  }
  // Same locking rules as TakeRawData; only the window method that receives the bytes differs.
  void LoadRawData(HGLOBAL block) override {
    const BYTE* bytes = block != nullptr ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
    window_->LoadRawData(bytes);
    if (bytes != nullptr) GlobalUnlock(block);
  }
  void ShowRotationMarkers(bool on) override { window_->ShowRotationMarkers(on); }
  void EnableRotationMarkers(bool on) override { window_->EnableRotationMarkers(on); }
  void ResetRotationMarkers() override { window_->ResetRotationMarkers(); }
  void Refresh() override { window_->Refresh(); }
  void ProcessAll() override { window_->ProcessAll(); }

 private:
  FotrixCtrl& control_;
  // Declared after control_ and so destroyed before it: the window keeps this object as its owner.
  std::unique_ptr<CPowerPreviewWnd> window_;
};

// Printing's view of the control.
class ControlPrintOwner final : public PrintOwner {
 public:
  ControlPrintOwner(ControlUiLink& link, FotrixCtrl& control) : link_(link), control_(control) {}
  std::string DocumentName() override { return link_.SaveFileName(); }
  SIZE PictureSize() override { return SIZE{control_.GetImageWidth(), control_.GetImageHeight()}; }
  // Drawing goes through the link because the control's picture is private and ControlUiLink is
  // its friend, while this class is not.
  void RenderPicture(HDC dc, const RECT& rect) override { link_.RenderPicture(dc, rect); }
  void ReportLastError() override { link_.ReportLastError(); }

 private:
  ControlUiLink& link_;
  FotrixCtrl& control_;
};

}  // namespace

// The state guard makes this module's MFC state current until the function returns; the other
// entry points here that open a dialog or print do the same. The last argument is 1 for PAL and 0
// otherwise.
std::unique_ptr<PowerPreview> ControlUiLink::CreatePowerPreview(HWND parent, const RECT& place) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return std::make_unique<ControlPowerPreview>(control_, parent, place, control_.pal_ ? 1 : 0);
}

// Width and height go in as the dialog's starting values and are overwritten only on OK, so a
// cancelled dialog leaves the caller's numbers as they were. The aspect choice goes in but is not
// handed back.
bool ControlUiLink::AskCustomSize(int* width, int* height, bool keep_aspect) {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CCustomSizeDlg dialog(nullptr, ModuleResources());
  dialog.width = static_cast<UINT>(*width);
  dialog.height = static_cast<UINT>(*height);
  dialog.keep_aspect = keep_aspect ? TRUE : FALSE;
  PreModal();
  const INT_PTR answer = dialog.DoModal();
  // PostModal comes before the answer is looked at, so that the early return on cancel cannot
  // leave PreModal unpaired.
  PostModal();
  if (answer != IDOK) return false;
  *width = static_cast<int>(dialog.width);
  *height = static_cast<int>(dialog.height);
  return true;
}

void ControlUiLink::ShowVersionInfo() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CVersionInfoDlg dialog(control_.pal_ ? 1 : 0, nullptr, ModuleResources());
  PreModal();
  dialog.DoModal();
  PostModal();
}

// No call follows the construction of the print object, so the whole job runs within its lifetime.
// The owner is declared first because the print object holds a pointer to it and must be destroyed
// before it.
void ControlUiLink::PrintPicture() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  ControlPrintOwner owner(*this, control_);
  CFotrixPrint print(&owner);
}

void ControlUiLink::RenderPicture(HDC dc, const RECT& rect) { control_.picture_.Render(dc, rect, rect); }

void ControlUiLink::ReportLastError() { control_.RaiseLastError(); }

void ControlUiLink::AskForHardwarePort() {
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  CHardwareNotFoundDlg dialog(control_.port_.get(), nullptr, ModuleResources());
  PreModal();
  const INT_PTR answer = dialog.DoModal();
  PostModal();
  // Cancel, port 0 and the port already in use all end here, with neither the control nor the
  // saved defaults changed.
  if (answer != IDOK || dialog.port == 0 || dialog.port == control_.GetLPTPort()) return;
  control_.SetLPTPort(static_cast<SHORT>(dialog.port));
  short reported = 0;
  // The port becomes a default only when the device confirms it. If the user picks 2 and the port
  // object reports 1, fails or is absent, the SetLPTPort call above still stands but nothing is
  // saved.
  if (control_.port_ && SUCCEEDED(control_.port_->GetLptPort(&reported)) && reported == dialog.port)
    control_.SaveSettingsAsDefault();
}

// The set-up files: opened and saved with the extension "ss", a new one named "Fotrix".
std::string ControlUiLink::AskSetupPath(bool save) {
  // Returns an empty string when the user cancels, so callers must test for that before using the
  // path.
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const std::string filter = LibraryText(ModuleResources(), 32);
  // The first argument is the reverse of `save`: TRUE opens, FALSE saves. An empty filter text
  // becomes null rather than an empty filter, and the filter string is a local declared before the
  // dialog so that its characters outlive it.
  CSetupDlg dialog(save ? FALSE : TRUE, "ss", filter.empty() ? nullptr : filter.c_str(), save ? "Fotrix" : nullptr,
                   OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, InstallPath());
  PreModal();
  const INT_PTR answer = dialog.DoModal();
  PostModal();
  return answer == IDOK ? dialog.GetPathName().str() : std::string();
}

}  // namespace fotrix
