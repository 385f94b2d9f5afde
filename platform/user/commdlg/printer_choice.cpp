/*
 * Fills the printer controls and turns the selected row into one string, "lp:" with a queue or
 * "pdf:" with a host path. Row 0 is the PDF file and queue i is row i + 1, so fill_printers() and
 * chosen_printer() must be given the same queues in the same order. printers_changed() keeps the
 * file name box in step with the row.
 */
#include "user/commdlg/printer_choice.h"

#include "display/display.h"
#include "kernel/files/path_map.h"
#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "win/commdlg.h"
#include "win/gdi_print.h"

namespace norv::platform::user::commdlg {

std::vector<DialogItemTemplate> printer_items(int top) {
  return {
      item(kStaticClass, stc5, "&Printer:", SS_LEFT, {6, top + 2, 56, top + 10}),
      item(kComboBoxClass, cmb4, "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP | WS_GROUP, {58, top, 214, top + 90}),
      item(kStaticClass, stc3, "File &name:", SS_LEFT, {6, top + 20, 56, top + 28}),
      item(kEditClass, edt1, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {58, top + 18, 214, top + 30}),
  };
}

void fill_printers(HWND dialog, const std::vector<std::string>& queues, const std::string& preferred) {
  HWND printers = GetDlgItem(dialog, cmb4);
  SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("PDF file"));
  for (const std::string& queue : queues) SendMessageA(printers, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(queue.c_str()));
  bool someone_looks = std::string(display::current().name()) != "headless";
  // Row 1 is the first queue; on the headless display, or with no queues, the start is the PDF
  // file.
  int chosen = someone_looks && !queues.empty() ? 1 : 0;
  for (std::size_t i = 0; i < queues.size(); ++i)
    if (preferred == "lp:" + queues[i]) chosen = int(i) + 1;
  // The four characters of "pdf:" are cut off and the host path is shown as a Windows path, which
  // chosen_printer() maps back.
  if (preferred.starts_with("pdf:")) {
    chosen = 0;
    SetDlgItemTextA(dialog, edt1, to_windows_path(preferred.substr(4)).c_str());
  }
  SendMessageA(printers, CB_SETCURSEL, WPARAM(chosen), 0);
  // CB_SETCURSEL raises no CBN_SELCHANGE, so the file name box has to be updated by hand.
  printers_changed(dialog);
}

void printers_changed(HWND dialog) {
  bool pdf = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0) == 0;
  EnableWindow(GetDlgItem(dialog, edt1), pdf);
  EnableWindow(GetDlgItem(dialog, stc3), pdf);
}

std::string chosen_printer(HWND dialog, const std::vector<std::string>& queues, const char* caption) {
  auto index = SendDlgItemMessageA(dialog, cmb4, CB_GETCURSEL, 0, 0);
  // Row 2 gives queues[1]. Row 0, and also the negative index of an empty selection, go on to the
  // file name.
  if (index > 0 && std::size_t(index) <= queues.size()) return "lp:" + queues[std::size_t(index) - 1];
  std::string name = item_text(dialog, edt1);
  if (name.empty()) {
    MessageBoxA(dialog, "Type the name of the PDF file to print to.", caption, MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  DWORD error = 0;
  auto host = to_host_path(name, &error);
  // The name is mapped before the dialog closes, so one that has no host path can still be
  // corrected.
  if (!host) {
    MessageBoxA(dialog, ("\"" + name + "\" is not a file name that can be written.").c_str(), caption,
                MB_OK | MB_ICONEXCLAMATION);
    return {};
  }
  return "pdf:" + host->string();
}

}  // namespace norv::platform::user::commdlg
