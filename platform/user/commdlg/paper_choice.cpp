/*
 * Carries a paper choice between a caller's DEVMODEA block and the dialog's controls. A dialog
 * reads its starting choice with paper_of_block(), shows it with fill_paper(), reads it back with
 * chosen_paper() and writes it out with deliver_paper(). A row number in the list is a position in
 * gdi::papers(), so filling and reading must use the same order. Nothing is kept here between
 * calls.
 */
#include "user/commdlg/paper_choice.h"

#include <cstring>
#include <string>

#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "win/commdlg.h"
#include "win/gdi_print.h"
#include "win/memory.h"

namespace norv::platform::user::commdlg {

// The second radio button has no WS_GROUP, which puts it in one group with the first, so choosing
// one clears the other. The combo box's height includes its dropped-down list.
std::vector<DialogItemTemplate> paper_items(int left, int field, int top, int right) {
  return {
      item(kStaticClass, stc2, "Pape&r:", SS_LEFT, {left, top + 2, field - 2, top + 10}),
      item(kComboBoxClass, cmb2, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {field, top, right, top + 60}),
      item(kButtonClass, rad1, "P&ortrait", BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, {field, top + 16, field + 40, top + 26}),
      item(kButtonClass, rad2, "L&andscape", BS_AUTORADIOBUTTON, {field + 42, top + 16, right, top + 26}),
  };
}

void fill_paper(HWND dialog, const gdi::PaperChoice& start, bool paper_fixed, bool orientation_fixed) {
  HWND list = GetDlgItem(dialog, cmb2);
  // A paper id that is not in the list leaves the first row chosen.
  int chosen = 0;
  int index = 0;
  for (const gdi::Paper& paper : gdi::papers()) {
    const std::string label = gdi::paper_label(paper);
    SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(label.c_str()));
    if (paper.id == start.paper) chosen = index;
    ++index;
  }
  SendMessageA(list, CB_SETCURSEL, WPARAM(chosen), 0);
  CheckRadioButton(dialog, rad1, rad2, start.landscape ? rad2 : rad1);
  EnableWindow(list, !paper_fixed);
  EnableWindow(GetDlgItem(dialog, rad1), !orientation_fixed);
  EnableWindow(GetDlgItem(dialog, rad2), !orientation_fixed);
}

gdi::PaperChoice chosen_paper(HWND dialog) {
  gdi::PaperChoice choice;
  const auto index = SendDlgItemMessageA(dialog, cmb2, CB_GETCURSEL, 0, 0);
  const auto papers = gdi::papers();
  // With no row chosen the index is negative, and the paper that PaperChoice starts with is kept.
  if (index >= 0 && std::size_t(index) < papers.size()) choice.paper = papers[std::size_t(index)].id;
  choice.landscape = IsDlgButtonChecked(dialog, rad2) == BST_CHECKED;
  return choice;
}

gdi::PaperChoice paper_of_block(HGLOBAL mode) {
  const gdi::PaperChoice fallback = gdi::default_paper();
  // A block smaller than DEVMODEA is not read at all, since its fields could lie past its end.
  if (mode == nullptr || GlobalSize(mode) < sizeof(DEVMODEA)) return fallback;
  const auto* record = static_cast<const DEVMODEA*>(GlobalLock(mode));
  if (record == nullptr) return fallback;
  const gdi::PaperChoice choice = gdi::paper_of_mode(record, fallback);
  GlobalUnlock(mode);
  return choice;
}

bool deliver_paper(HGLOBAL* mode, const gdi::PaperChoice& paper) {
  HGLOBAL block = *mode;
  if (block == nullptr || GlobalSize(block) < sizeof(DEVMODEA)) {
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVMODEA));
    if (block == nullptr) return false;
    // The old block goes only after the new one exists, so a failed allocation leaves the caller's
    // handle as it was.
    if (*mode != nullptr) GlobalFree(*mode);
    *mode = block;
  }
  auto* record = static_cast<DEVMODEA*>(GlobalLock(block));
  if (record == nullptr) return false;
  // Five bytes are "norv" and its terminator; a device name the caller already has is kept.
  if (record->dmDeviceName[0] == 0) std::memcpy(record->dmDeviceName, "norv", 5);
  gdi::describe_paper(paper, record);
  GlobalUnlock(block);
  return true;
}

}  // namespace norv::platform::user::commdlg
