// The printer part that the print and page setup dialogs share: a list (cmb4) of a PDF file
// and the CUPS queues, and the PDF file's name (edt1, with its label stc3).
#pragma once

#include <string>
#include <vector>

#include "user/dialog/dialog_template.h"
#include "win/user.h"

namespace norv::platform::user::commdlg {

// The template items of the printer list and the file name, from `top` down (dialog units).
std::vector<DialogItemTemplate> printer_items(int top);

// Fills the list: the PDF file, then the queues. Where someone can see the dialog, CUPS' default
// queue is chosen; with nobody to see it, nothing goes to a real printer unless it is chosen.
// `preferred` (a choice as printer_choice gives it) is chosen instead when it is in the list.
void fill_printers(HWND dialog, const std::vector<std::string>& queues, const std::string& preferred = {});
// The file name box is of use only while the PDF file is chosen (call on CBN_SELCHANGE too).
void printers_changed(HWND dialog);
// The printer as chosen ("pdf:HOST_PATH" or "lp:QUEUE"), or empty after telling the user what
// is missing (in a box captioned `caption`).
std::string chosen_printer(HWND dialog, const std::vector<std::string>& queues, const char* caption);

}  // namespace norv::platform::user::commdlg
