// Framework dialogs: running a template as a modal or child dialog, and the exchange of its
// controls with the dialog's members.
#include "olecontrol/dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>

#include "olecontrol/module_state.h"
#include "win/crt.h"

namespace {

// A new window's first messages arrive before its handle is tied to a CDialog; this tells
// DialogProc which object to attach. It is kept per thread because those messages come on the
// thread that creates the window.
thread_local CDialog* dialog_being_created = nullptr;

}  // namespace

// No window exists until DoModal or Create is called.
CDialog::CDialog(UINT template_id, CWnd* parent) : template_id_(template_id), parent_(parent) {}

// Only the pointer is kept, so the template must stay in memory until the window has been created.
// It is used in preference to a template id.
CDialog::CDialog(LPCDLGTEMPLATEA memory_template, CWnd* parent) : memory_template_(memory_template), parent_(parent) {}

INT_PTR CALLBACK CDialog::DialogProc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
  CDialog* dialog = static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd));
  if (dialog == nullptr) {
    dialog = dialog_being_created;
    // The pointer stays set while a modal dialog runs, so a dialog that already has its window
    // must not be attached to a second one. Messages that belong to no known dialog get the
    // default handling.
    if (dialog == nullptr || dialog->m_hWnd != nullptr) return FALSE;
    dialog->Attach(hwnd);
  }
  AFX_MANAGE_STATE(AfxGetStaticModuleState());
  const INT_PTR handled = dialog->WindowProc(msg, wparam, lparam);
  // WM_NCDESTROY is the last message of a window. An override of PostNcDestroy may delete the
  // object, so nothing of the dialog is used after it; `handled` is a local for that reason.
  if (msg == WM_NCDESTROY) {
    dialog->Detach();
    dialog->PostNcDestroy();
  }
  return handled;
}

INT_PTR CDialog::DoModal() {
  HWND owner = parent_ != nullptr ? parent_->m_hWnd : nullptr;
  // Without a parent the dialog belongs to the window the person is working in.
  if (owner == nullptr) owner = GetActiveWindow();
  // The parent may be a child window, such as a control inside a container. The owner has to be
  // the top-level window, as that is the one disabled while the dialog runs.
  if (owner != nullptr) owner = GetAncestor(owner, GA_ROOT);
  if (owner != nullptr && (!::IsWindowVisible(owner) || !::IsWindowEnabled(owner))) owner = nullptr;
  // The earlier value is saved and put back, so a dialog may open another from its own message
  // handlers.
  CDialog* outer = dialog_being_created;
  dialog_being_created = this;
  // This has to be set before the window is created, because WM_INITDIALOG reads it to decide on
  // centring.
  modal_ = true;
  const INT_PTR result =
      memory_template_ != nullptr
          ? DialogBoxIndirectParamA(AfxGetResourceHandle(), memory_template_, owner, DialogProc, 0)
          : DialogBoxParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(template_id_), owner, DialogProc, 0);
  dialog_being_created = outer;
  modal_ = false;
  // Normally WM_NCDESTROY has already detached the window; this covers a handle that is still
  // attached.
  if (m_hWnd != nullptr) Detach();
  return result;
}

void CDialog::CentreOnOwner() {
  RECT dialog{};
  ::GetWindowRect(m_hWnd, &dialog);
  const int width = dialog.right - dialog.left, height = dialog.bottom - dialog.top;
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  RECT around = screen;
  // Without a visible owner the dialog is centred on the screen. For an owner from 100 to 900 and
  // a dialog 300 wide, x becomes (100 + 900 - 300) / 2 = 350.
  if (HWND owner = ::GetWindow(m_hWnd, GW_OWNER); owner != nullptr && ::IsWindowVisible(owner))
    ::GetWindowRect(owner, &around);
  int x = (around.left + around.right - width) / 2, y = (around.top + around.bottom - height) / 2;
  // Whole on the screen, its title bar first where the screen is too small.
  x = std::max<int>(screen.left, std::min<int>(x, screen.right - width));
  // The upper bound is applied first so that the lower one wins. A dialog 900 high on a screen of
  // 768 gives min(y, -132) and then max(0, -132) = 0.
  y = std::max<int>(screen.top, std::min<int>(y, screen.bottom - height));
  ::SetWindowPos(m_hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns as soon as the window exists. modal_ stays false, so the dialog keeps the position its
// template and parent give it.
BOOL CDialog::Create(HWND parent) {
  CDialog* outer = dialog_being_created;
  dialog_being_created = this;
  HWND hwnd = memory_template_ != nullptr
                  ? CreateDialogIndirectParamA(AfxGetResourceHandle(), memory_template_, parent, DialogProc, 0)
                  : CreateDialogParamA(AfxGetResourceHandle(), MAKEINTRESOURCEA(template_id_), parent, DialogProc, 0);
  // The window was attached by its first message, so the pointer is no longer needed.
  dialog_being_created = outer;
  return hwnd != nullptr ? TRUE : FALSE;
}

// Messages of a dialog answer the dialog procedure's TRUE (handled) or FALSE (the dialog
// manager's own handling).
LRESULT CDialog::WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) {
  switch (msg) {
    case WM_INITDIALOG: {
      // The position is taken before and after OnInitDialog to see whether the dialog moved
      // itself. Only the top left corner is compared, so one that merely changed its size is still
      // centred.
      RECT before{};
      ::GetWindowRect(m_hWnd, &before);
      const BOOL focus_set_by_system = OnInitDialog();
      RECT after{};
      ::GetWindowRect(m_hWnd, &after);
      const LONG_PTR style = GetWindowLongPtrA(m_hWnd, GWL_STYLE);
      // A modal dialog that did not place itself opens centred; a child page stays where it is.
      if (modal_ && (style & WS_CHILD) == 0 && before.left == after.left && before.top == after.top) CentreOnOwner();
      // TRUE lets the dialog manager set the focus to the first control; FALSE keeps the focus
      // that OnInitDialog has set.
      return focus_set_by_system;
    }
    case WM_COMMAND:
      // lparam is 0 for menus and accelerators, whose notification code need not be BN_CLICKED.
      // Other notifications from a control numbered IDOK or IDCANCEL go to OnCommand and do not
      // close the dialog.
      if (lparam == 0 || HIWORD(static_cast<DWORD_PTR>(wparam)) == BN_CLICKED) {
        if (LOWORD(static_cast<DWORD_PTR>(wparam)) == IDOK) return OnOK(), TRUE;
        if (LOWORD(static_cast<DWORD_PTR>(wparam)) == IDCANCEL) return OnCancel(), TRUE;
      }
      return OnCommand(wparam, lparam);
    default: return FALSE;
  }
}

BOOL CDialog::OnInitDialog() {
  // Fills the controls from the members. An override has to call this version or do the same
  // itself, or the controls keep what the template gave them.
  UpdateData(FALSE);
  return TRUE;
}

void CDialog::OnOK() {
  // If a value is refused the dialog stays open, with the focus on the field that Fail marked.
  if (UpdateData(TRUE)) EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::OnCommand(WPARAM, LPARAM) { return FALSE; }

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

// TRUE reads the controls into the members, FALSE writes the members to the controls. The first
// failure ends the exchange by an exception, so members handled before it already have their new
// values. Other exceptions pass through.
BOOL CDialog::UpdateData(BOOL save) {
  CDataExchange dx(this, save);
  try {
    DoDataExchange(&dx);
  } catch (const DataExchangeFailure&) {
    return FALSE;
  }
  return TRUE;
}

// ---- Exchange -------------------------------------------------------------------------------
HWND CDataExchange::PrepareCtrl(int id) {
  // The control is remembered for Fail and for the DDV checks that follow. It is null when the
  // dialog has no control with this id.
  m_hWndLastControl = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  m_bEditLastControl = false;
  return m_hWndLastControl;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND control = PrepareCtrl(id);
  // Set after PrepareCtrl, which clears the flag.
  m_bEditLastControl = true;
  return control;
}

// This never returns: every path throws, and the exchange functions rely on that to stop at once.
// Focus moves only when reading from the controls, since a failure while filling them is not the
// user's entry.
void CDataExchange::Fail() {
  if (!m_bSaveAndValidate) throw DataExchangeFailure{};
  if (m_hWndLastControl != nullptr) {
    ::SetFocus(m_hWndLastControl);
    // Selects the whole text, so that typing replaces the refused entry.
    if (m_bEditLastControl) ::SendMessageA(m_hWndLastControl, EM_SETSEL, 0, -1);
  }
  throw DataExchangeFailure{};
}

int AfxMessageBox(const std::string& text, UINT type) {
  return MessageBoxA(GetActiveWindow(), text.c_str(), "", type);
}

namespace {

std::string control_text(HWND control) {
  // Text beyond 1023 bytes is cut off.
  char text[1024] = {};
  GetWindowTextA(control, text, sizeof(text));
  return text;
}

// The control's text as a number within [minimum, maximum]; the standard messages on failure.
long long read_number(CDataExchange* dx, HWND control, long long minimum, long long maximum) {
  const std::string text = control_text(control);
  const char* begin = text.c_str();
  while (*begin == ' ') ++begin;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const long long value = std::strtoll(begin, &end, 10);
  while (end != nullptr && *end == ' ') ++end;
  // Refuses an empty field (no digits used), "12a" (text left over), a number too large for long
  // long, and one outside the limits. " 42 " passes, as spaces on both sides are skipped.
  if (end == begin || (end != nullptr && *end != 0) || errno == ERANGE || value < minimum || value > maximum) {
    AfxMessageBox("Please enter an integer.", MB_OK | MB_ICONEXCLAMATION);
    // Fail throws, so the return below is reached only with a valid number.
    dx->Fail();
  }
  return value;
}

template <class T>
void exchange_number(CDataExchange* dx, int id, T& value) {
  HWND control = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) {
    // The limits are those of T, so the cast cannot change the value. A SHORT refuses 40000
    // because its maximum is 32767, and a UINT refuses -1.
    value = static_cast<T>(read_number(dx, control, std::numeric_limits<T>::min(), std::numeric_limits<T>::max()));
  } else {
    SetWindowTextA(control, std::to_string(value).c_str());
  }
}

// Takes long long so that the int and the UINT checks can share it without losing the upper half
// of the UINT range.
void range_failure(CDataExchange* dx, long long minimum, long long maximum) {
  AfxMessageBox("Please enter an integer between " + std::to_string(minimum) + " and " + std::to_string(maximum) + ".",
                MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

}  // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) { exchange_number(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, SHORT& value) { exchange_number(dx, id, value); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { exchange_number(dx, id, value); }

void DDX_Text(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareEditCtrl(id);
  // Any text is accepted here; a limit on its length needs DDV_MaxChars after this call.
  if (dx->m_bSaveAndValidate) value = CString(control_text(control));
  else SetWindowTextA(control, value);
}

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  // The value is the check state itself: 0 clear, 1 checked, 2 indeterminate for a three-state
  // box.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageA(control, BM_GETCHECK, 0, 0));
  else SendMessageA(control, BM_SETCHECK, static_cast<WPARAM>(value), 0);
}

void DDX_CBIndex(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  // No selection reads as -1, and writing -1 clears the selection, so the value survives both
  // directions.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageA(control, CB_GETCURSEL, 0, 0));
  else SendMessageA(control, CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  // The same rule for -1 holds here, for list boxes with single selection.
  if (dx->m_bSaveAndValidate) value = static_cast<int>(SendMessageA(control, LB_GETCURSEL, 0, 0));
  else SendMessageA(control, LB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

// `id` names the first button of the group, and `value` is the position of the checked one among
// the radio buttons, starting at 0.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND control = dx->PrepareCtrl(id);
  if (control == nullptr) return;
  // Stays -1 when no button of the group is checked.
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  // The group's buttons follow the first in the dialog's order until the next group starts;
  // other controls between them do not count.
  for (HWND button = control; button != nullptr; button = GetWindow(button, GW_HWNDNEXT)) {
    const LONG style = GetWindowLongA(button, GWL_STYLE);
    // The first button normally carries WS_GROUP itself, so the test starts with the window after
    // it.
    if (button != control && (style & WS_GROUP) != 0) break;
    char class_name[16] = {};
    GetClassNameA(button, class_name, sizeof class_name);
    // The low four bits of a button's style hold its type. They mean something else in other
    // window classes, hence the test of the class name as well.
    const LONG kind = style & 0x0F;
    if (_stricmp(class_name, "Button") != 0 || (kind != BS_RADIOBUTTON && kind != BS_AUTORADIOBUTTON)) continue;
    // Only radio buttons advance the index: in the order button, label, button the second button
    // has index 1.
    const int this_index = index++;
    if (dx->m_bSaveAndValidate) {
      if (SendMessageA(button, BM_GETCHECK, 0, 0) == BST_CHECKED) value = this_index;
    } else {
      // Each button is set or cleared explicitly, so a value of -1 leaves the group with none
      // checked.
      SendMessageA(button, BM_SETCHECK, this_index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
}

void DDX_CBString(CDataExchange* dx, int id, CString& value) {
  HWND control = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    std::string text = control_text(control);
    const auto selected = SendMessageA(control, CB_GETCURSEL, 0, 0);
    // An item can be selected while the box's own text reads empty; the text is then taken from
    // the list.
    if (text.empty() && selected >= 0) {
      char item[1024] = {};
      SendMessageA(control, CB_GETLBTEXT, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(item));
      text = item;
    }
    value = CString(text);
    return;
  }
  // The search starts at the top of the list (-1) and selects the first item that begins with the
  // value, ignoring case.
  const auto found = SendMessageA(control, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(static_cast<const char*>(value)));
  // With no match the value is written as the box's own text, which suits a combo box with an edit
  // field.
  if (found < 0) SetWindowTextA(control, value);
}

// Call this right after the DDX call for the same control, because Fail puts the focus on the
// control prepared last. Both limits are allowed values, and nothing is checked while the controls
// are being filled.
void DDV_MinMaxInt(CDataExchange* dx, int value, int minimum, int maximum) {
  if (dx->m_bSaveAndValidate && (value < minimum || value > maximum)) range_failure(dx, minimum, maximum);
}

void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT minimum, UINT maximum) {
  if (dx->m_bSaveAndValidate && (value < minimum || value > maximum)) range_failure(dx, minimum, maximum);
}

// Works in both directions: reading refuses a longer text, while filling tells the edit control to
// stop typing at `count`. It too depends on the control prepared last, and the typing limit is set
// only for one prepared as an edit control.
void DDV_MaxChars(CDataExchange* dx, const CString& value, int count) {
  if (dx->m_bSaveAndValidate && value.GetLength() > count) {
    AfxMessageBox("Enter no more than " + std::to_string(count) + " characters.", MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
  }
  if (!dx->m_bSaveAndValidate && dx->m_hWndLastControl != nullptr && dx->m_bEditLastControl)
    SendMessageA(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(count), 0);
}
