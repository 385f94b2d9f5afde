// The paper part that the print and page setup dialogs share: the paper list (cmb2, with its label
// stc2) and the orientation (rad1 portrait, rad2 landscape), and the DEVMODEA block (hDevMode) a
// caller hands in and gets back.
#pragma once

#include <vector>

#include "gdi/paper.h"
#include "user/dialog/dialog_template.h"
#include "win/user.h"

namespace norv::platform::user::commdlg {

// The template items of the paper list and the orientation in two rows from `top` down, the
// label at `left`, the list and the buttons from `field` to `right` (dialog units).
std::vector<DialogItemTemplate> paper_items(int left, int field, int top, int right);

// Fills the list and chooses `start`; `paper_fixed` and `orientation_fixed` leave the user no choice.
void fill_paper(HWND dialog, const gdi::PaperChoice& start, bool paper_fixed, bool orientation_fixed);
// The paper as the dialog shows it chosen.
gdi::PaperChoice chosen_paper(HWND dialog);

// The paper a caller's hDevMode block names, else the printers' default paper.
gdi::PaperChoice paper_of_block(HGLOBAL mode);
// Writes the paper into the caller's hDevMode block (made anew when there is none or it is too
// small; the old one is then freed). False when no block can be had.
bool deliver_paper(HGLOBAL* mode, const gdi::PaperChoice& paper);

}  // namespace norv::platform::user::commdlg
