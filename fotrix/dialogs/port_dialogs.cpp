// The hardware-not-found and port address dialogs.
#include "dialogs/port_dialogs.h"

#include <cstdlib>
#include <string>

#include "dialogs/dialog_texts.h"

namespace fotrix {

namespace {

// Fills and reads two nested dialogs that end in one number. CHardwareNotFoundDlg lists the
// device's ports and turns the selected row into an LPT number; its advanced button opens
// CPortAddressDlg, whose accepted address takes the place of that number and closes both dialogs.
// The radio buttons of the address dialog write a preset into the edit box, so OnOK reads presets
// and typed addresses the same way, from the text.
constexpr int kPortList = 251;
constexpr int kAdvanced = 253;
constexpr int kAddressEdit = 258;
constexpr int kFirstRadio = 255;
constexpr int kCustomRadio = 259;

}  // namespace

// Each digit multiplies the value by 16 and adds itself: "378" gives 3, 55, then 888 (0x378).
// Reading stops at the first other character, so "3BCh" gives 0x3BC and "0x378" gives 0.
UINT ReadHexAddress(const char* text) {
  if (text == nullptr) return 0;
  UINT value = 0;
  for (const char* c = text; *c != 0; ++c) {
    int digit = -1;
    if (*c >= '0' && *c <= '9') digit = *c - '0';
    else if (*c >= 'a' && *c <= 'f') digit = *c - 'a' + 10;
    else if (*c >= 'A' && *c <= 'F') digit = *c - 'A' + 10;
    if (digit < 0) break;
    value = value * 16 + static_cast<UINT>(digit);
  }
  return value;
}

// ---- The port address dialog ------------------------------------------------------------

BOOL CPortAddressDlg::OnInitDialog() {
  SetTextFromLibrary(library_, m_hWnd, 0, 28);
  SetTextFromLibrary(library_, m_hWnd, 254, 29);
  CDialog::OnInitDialog();
  // Written straight to the edit box after the base class has run; `text` receives it through
  // UpdateData in OnOK.
  SetDlgItemTextA(m_hWnd, kAddressEdit, "378");
  ::EnableWindow(GetDlgItem(kAddressEdit), FALSE);
  CheckRadioButton(m_hWnd, kFirstRadio, kCustomRadio, kFirstRadio);
  return TRUE;
}

BOOL CPortAddressDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(static_cast<DWORD_PTR>(wparam));
  if (HIWORD(static_cast<DWORD_PTR>(wparam)) != BN_CLICKED) return CDialog::OnCommand(wparam, lparam);
  static constexpr const char* kAddresses[] = {"378", "278", "3BC"};
  if (id >= kFirstRadio && id < kFirstRadio + 3) {
    CheckRadioButton(m_hWnd, kFirstRadio, kCustomRadio, id);
    HWND edit = GetDlgItem(kAddressEdit);
    ::EnableWindow(edit, FALSE);
    // The radio ids run in step with the table: 256 - 255 = 1 picks "278".
    SetWindowTextA(edit, kAddresses[id - kFirstRadio]);
    return TRUE;
  }
  if (id == kCustomRadio) {
    CheckRadioButton(m_hWnd, kFirstRadio, kCustomRadio, kCustomRadio);
    HWND edit = GetDlgItem(kAddressEdit);
    ::EnableWindow(edit, TRUE);
    ::SetFocus(edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
    return TRUE;
  }
  return CDialog::OnCommand(wparam, lparam);
}

void CPortAddressDlg::OnOK() {
  if (!UpdateData(TRUE)) return;
  address = ReadHexAddress(text);
  EndDialog(IDOK);
}

// ---- The hardware-not-found dialog ------------------------------------------------------

BOOL CHardwareNotFoundDlg::OnInitDialog() {
  message = CString(LibraryText(library_, 16));
  SetTextFromLibrary(library_, m_hWnd, kAdvanced, 31);
  if (SystemVersion().dwPlatformId == VER_PLATFORM_WIN32_NT) ::ShowWindow(GetDlgItem(kAdvanced), SW_HIDE);
  int count = 0;
  // A missing device or a failed call counts as no ports, which hides the list below.
  if (device_port_ == nullptr || FAILED(device_port_->GetPortCount(&count))) count = 0;
  CDialog::OnInitDialog();
  HWND list = GetDlgItem(kPortList);
  if (count <= 0) {
    ::ShowWindow(list, SW_HIDE);
  } else {
    for (int n = 1; n <= count; ++n)
      SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(("LPT" + std::to_string(n)).c_str()));
  }
  return TRUE;
}

void CHardwareNotFoundDlg::OnOK() {
  // With no row selected LB_GETCURSEL gives -1, so the result is 0; the first row gives 1, for
  // LPT1.
  port = static_cast<int>(SendDlgItemMessageA(m_hWnd, kPortList, LB_GETCURSEL, 0, 0)) + 1;
  if (port < 0) port = 0;
  EndDialog(IDOK);
}

BOOL CHardwareNotFoundDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  if (LOWORD(static_cast<DWORD_PTR>(wparam)) != kAdvanced || HIWORD(static_cast<DWORD_PTR>(wparam)) != BN_CLICKED)
    return CDialog::OnCommand(wparam, lparam);
  CPortAddressDlg address_dialog(this, library_);
  if (address_dialog.DoModal() == IDOK) {
    port = static_cast<int>(address_dialog.address);
    EndDialog(IDOK);
  }
  return TRUE;
}

}  // namespace fotrix
