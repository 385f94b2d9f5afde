// The custom picture size dialog.
#include "dialogs/custom_size_dialog.h"

#include <cstdlib>
#include <string>

#include "dialogs/dialog_texts.h"
#include "win/kernel.h"

namespace fotrix {

namespace {

constexpr int kKeepAspect = 237;
constexpr int kHeight = 205;
constexpr int kWidth = 204;

}  // namespace

CCustomSizeDlg::CCustomSizeDlg(CWnd* owner_window, ResourceLibrary* library)
    : CDialog(kTemplate, owner_window), owner(owner_window), library_(library) {}

BOOL CCustomSizeDlg::OnInitDialog() {
  // Taken before the base class sets up the dialog, while the members still hold what the caller
  // put there.
  preset_ = {keep_aspect, height, width};
  SetTextFromLibrary(library_, m_hWnd, 0, 24);
  SetTextFromLibrary(library_, m_hWnd, 261, 25);
  SetTextFromLibrary(library_, m_hWnd, 262, 26);
  SetTextFromLibrary(library_, m_hWnd, kKeepAspect, 27);
  return CDialog::OnInitDialog();
}

// The typing handlers write the members as the user types; Cancel gives the caller back what it
// set.
void CCustomSizeDlg::OnCancel() {
  keep_aspect = preset_.keep_aspect;
  height = preset_.height;
  width = preset_.width;
  CDialog::OnCancel();
}

void CCustomSizeDlg::DoDataExchange(CDataExchange* dx) {
  DDX_Check(dx, kKeepAspect, keep_aspect);
  DDX_Text(dx, kHeight, height);
  // Both ranges have the 4:3 shape, so a height at a limit gives a width at its limit: 48 gives 64
  // and 1125 gives 1500.
  DDV_MinMaxUInt(dx, height, 48, 1125);
  DDX_Text(dx, kWidth, width);
  DDV_MinMaxUInt(dx, width, 64, 1500);
}

void CCustomSizeDlg::FollowTyped(int typed_id, UINT& typed, int other_id, UINT& other, int numerator,
                                 int denominator) {
  char text[32] = {};
  GetDlgItemTextA(m_hWnd, typed_id, text, sizeof text);
  // An empty edit reads as 0, and the other edit then follows to 0.
  typed = static_cast<UINT>(std::atoi(text));
  const int follows = MulDiv(static_cast<int>(typed), numerator, denominator);
  if (static_cast<UINT>(follows) == other) return;
  other = static_cast<UINT>(follows);
  // Setting the text sends its change notification before the call returns. Unsuppressed, rounding
  // could alter what the user types: width 642 gives height 482, and 482 would give back width
  // 643.
  keep_aspect = FALSE;
  SetDlgItemTextA(m_hWnd, other_id, std::to_string(follows).c_str());
  keep_aspect = TRUE;
}

BOOL CCustomSizeDlg::OnCommand(WPARAM wparam, LPARAM lparam) {
  const int id = LOWORD(static_cast<DWORD_PTR>(wparam));
  const WORD code = HIWORD(static_cast<DWORD_PTR>(wparam));
  // With the box off, or while `FollowTyped` writes, changes go to the base class and the members
  // keep their values.
  if (code == EN_CHANGE && keep_aspect) {
    if (id == kHeight) FollowTyped(kHeight, height, kWidth, width, 4, 3);
    if (id == kWidth) FollowTyped(kWidth, width, kHeight, height, 3, 4);
    return TRUE;
  }
  if (code == BN_CLICKED && id == kKeepAspect) {
    // Ticking the box changes neither edit; the next change typed brings them into shape.
    keep_aspect = !keep_aspect;
    return TRUE;
  }
  return CDialog::OnCommand(wparam, lparam);
}

}  // namespace fotrix
