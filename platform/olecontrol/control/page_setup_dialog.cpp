// The framework's page setup dialog.
#include "olecontrol/page_setup_dialog.h"

#include <string>

#include "olecontrol/module_state.h"
#include "win/memory.h"

namespace {

// The dialog object whose page is being drawn: the paint hook's parts carry no record.
thread_local CPageSetupDialog* drawing_dialog = nullptr;

}  // namespace

// Fills the record once for the object's life. The paint hook flag is added whatever flags the
// caller passes, since OnDrawPage is reached only through PaintHook.
CPageSetupDialog::CPageSetupDialog(DWORD flags, CWnd* parent) {
  m_psd.lStructSize = sizeof(PAGESETUPDLGA);
  m_psd.hwndOwner = parent != nullptr ? parent->m_hWnd : nullptr;
  m_psd.hInstance = AfxGetResourceHandle();
  m_psd.Flags = flags | PSD_ENABLEPAGEPAINTHOOK;
  m_psd.lpfnPagePaintHook = PaintHook;
}

CPageSetupDialog::~CPageSetupDialog() {
  // The dialog allocates both blocks and leaves them to the caller to free. They are kept until
  // here so that CreatePrinterDC can read them after DoModal.
  if (m_psd.hDevNames != nullptr) GlobalFree(m_psd.hDevNames);
  if (m_psd.hDevMode != nullptr) GlobalFree(m_psd.hDevMode);
}

INT_PTR CPageSetupDialog::DoModal() {
  // The former value is put back afterwards, so a page setup dialog opened while another is
  // running on the same thread does not take over its drawing.
  CPageSetupDialog* outer = drawing_dialog;
  drawing_dialog = this;
  const BOOL chosen = PageSetupDlgA(&m_psd);
  drawing_dialog = outer;
  if (chosen) return IDOK;
  return CommDlgExtendedError() == 0 ? IDCANCEL : 0;
}

HDC CPageSetupDialog::CreatePrinterDC() const {
  if (m_psd.hDevNames == nullptr) return nullptr;
  const auto* names = static_cast<const DEVNAMES*>(GlobalLock(m_psd.hDevNames));
  if (names == nullptr) return nullptr;
  const char* text = reinterpret_cast<const char*>(names);
  // The three offsets count characters from the start of the block. The names are copied because
  // the pointers are not to be used after GlobalUnlock.
  const std::string driver = text + names->wDriverOffset;
  const std::string device = text + names->wDeviceOffset;
  const std::string output = text + names->wOutputOffset;
  GlobalUnlock(m_psd.hDevNames);
  // The paper chosen with the printer.
  const auto* mode = m_psd.hDevMode != nullptr && GlobalSize(m_psd.hDevMode) >= sizeof(DEVMODEA)
                         ? static_cast<const DEVMODEA*>(GlobalLock(m_psd.hDevMode))
                         : nullptr;
  // A null mode gives the driver's default settings. The caller owns the returned DC.
  HDC dc = CreateDCA(driver.c_str(), device.c_str(), output.c_str(), mode);
  if (mode != nullptr) GlobalUnlock(m_psd.hDevMode);
  return dc;
}

void CPageSetupDialog::GetMargins(RECT* margins, RECT* minimum_margins) const {
  if (margins != nullptr) *margins = m_psd.rtMargin;
  if (minimum_margins != nullptr) *minimum_margins = m_psd.rtMinMargin;
}

// FALSE lets the dialog draw this part of the sample page itself.
UINT CPageSetupDialog::OnDrawPage(HDC, UINT, const RECT&) { return FALSE; }

UINT_PTR CALLBACK CPageSetupDialog::PaintHook(HWND, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_PSD_PAGESETUPDLG carries the dialog's record in lparam, not a rectangle, so it must not get
  // as far as the cast below.
  if (drawing_dialog == nullptr || message == WM_PSD_PAGESETUPDLG || lparam == 0) return FALSE;
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  return drawing_dialog->OnDrawPage(reinterpret_cast<HDC>(wparam), message, *reinterpret_cast<const RECT*>(lparam));
}
