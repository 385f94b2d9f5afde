// PrintDlgA: the printer comes from the setting when there is one, else from a dialog of the
// layer's own controls offering a PDF file and the CUPS queues, the paper and its orientation.
#include <optional>
#include <string>
#include <vector>

#include "core/common_dialog_error.h"
#include "gdi/printer_dc.h"
#include "norv/settings.h"
#include "user/commdlg/paper_choice.h"
#include "user/commdlg/printer_choice.h"
#include "user/commdlg/standard_items.h"
#include "user/controls/controls.h"
#include "user/dialog/dialog_modal.h"
#include "win/commdlg.h"
#include "win/gdi_print.h"

namespace norv::platform::user::commdlg {

namespace gdi = norv::gdi;

namespace {

// The message in finish() spells this limit out, so both must change together. It also keeps the
// count within the WORD that nCopies is.
constexpr int kMaxCopies = 9999;

struct PrintDialog {
  PRINTDLGA* pd = nullptr;
  std::vector<std::string> queues;  // after "PDF file" in the printer list
  gdi::PaperChoice paper;
  // Null until finish() has made a DC; deliver() then hands it to the caller or deletes it.
  HDC dc = nullptr;
};

// PD_PRINTSETUP changes only the title and the OK button's text; the controls are the same either
// way.
DialogTemplate print_template(const PRINTDLGA& pd) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;
  t.title = (pd.Flags & PD_PRINTSETUP) ? "Print Setup" : "Print";
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  t.items = printer_items(6);
  const std::vector<DialogItemTemplate> paper = paper_items(6, 58, 42, 214);
  t.items.insert(t.items.end(), paper.begin(), paper.end());
  t.items.insert(t.items.end(), {
      item(kStaticClass, stc6, "&Copies:", SS_LEFT, {6, 76, 56, 84}),
      item(kEditClass, edt3, "1", ES_NUMBER | WS_BORDER | WS_TABSTOP | WS_GROUP, {58, 74, 98, 86}),
      item(kButtonClass, IDOK, (pd.Flags & PD_PRINTSETUP) ? "OK" : "Print", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP,
           {104, 96, 156, 110}),
      item(kButtonClass, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {162, 96, 214, 110}),
  });
  t.units = RECT{0, 0, 220, 116};
  return t;
}

// Checks the copies, then the printer, and makes the DC while the dialog is still open, so that a
// printer that can't be used can be changed there. Each failure shows a message and returns false,
// which keeps the dialog up. The caller's record gets the copies only after everything has
// succeeded.
bool finish(HWND dialog, PrintDialog& d) {
  std::optional<long> copies = whole_number(item_text(dialog, edt3), 1, kMaxCopies);
  if (!copies) {
    MessageBoxA(dialog, "The number of copies must be between 1 and 9999.", "Print", MB_OK | MB_ICONEXCLAMATION);
    SetFocus(GetDlgItem(dialog, edt3));
    return false;
  }
  std::string printer = chosen_printer(dialog, d.queues, "Print");
  if (printer.empty()) return false;
  d.paper = chosen_paper(dialog);
  d.dc = norv::gdi::make_printer_dc(printer, d.paper);
  if (!d.dc) {
    MessageBoxA(dialog, "The printer cannot be used.", "Print", MB_OK | MB_ICONSTOP);
    return false;
  }
  d.pd->nCopies = WORD(*copies);
  return true;
}

INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* d = reinterpret_cast<PrintDialog*>(GetWindowLongPtrA(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG: {
      d = reinterpret_cast<PrintDialog*>(lparam);
      SetWindowLongPtrA(dialog, DWLP_USER, lparam);
      fill_printers(dialog, d->queues);
      fill_paper(dialog, d->paper, false, false);
      // A count of 0 from the caller is shown as 1, as finish() would refuse 0.
      SetDlgItemTextA(dialog, edt3, std::to_string(d->pd->nCopies ? d->pd->nCopies : 1).c_str());
      return TRUE;
    }
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case cmb4:
          if (HIWORD(wparam) == CBN_SELCHANGE) printers_changed(dialog);
          return TRUE;
        case IDOK:
          // The dialog ends with IDOK only when d->dc is set, which run_print_dialog() relies on.
          if (finish(dialog, *d)) EndDialog(dialog, IDOK);
          return TRUE;
        case IDCANCEL:
          EndDialog(dialog, IDCANCEL);
          return TRUE;
        default:
          return FALSE;
      }
    default:
      return FALSE;
  }
}

// Hands the chosen printer's DC to the caller as the flags ask, or lets it go, and the paper in
// the caller's mode block.
BOOL deliver(PRINTDLGA* pd, HDC dc, const gdi::PaperChoice& paper) {
  // Takes over `dc` on every path: it is deleted when the mode block can't be written or when no
  // flag asks for it, and otherwise belongs to the caller through pd->hDC.
  if (!deliver_paper(&pd->hDevMode, paper)) {
    DeleteDC(dc);
    set_common_dialog_error(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  // Either flag gets the same full DC; no separate information context is made.
  if (pd->Flags & (PD_RETURNDC | PD_RETURNIC)) {
    pd->hDC = dc;
  } else {
    DeleteDC(dc);
  }
  if (pd->nCopies == 0) pd->nCopies = 1;
  return TRUE;
}

// Does the dialog's work without a window for a choice in the "lp:QUEUE" or "pdf:PATH" form. The
// paper comes from the caller's own block, and the copies are set to 1 whatever the caller had.
// "cancel" returns FALSE with the error left at 0, just as pressing Cancel does.
BOOL answer_from_setting(PRINTDLGA* pd, const std::string& choice) {
  if (choice == "cancel") return FALSE;
  const gdi::PaperChoice paper = paper_of_block(pd->hDevMode);
  HDC dc = norv::gdi::make_printer_dc(choice, paper);
  if (!dc) {
    set_common_dialog_error(PDERR_PRINTERNOTFOUND);
    return FALSE;
  }
  pd->nCopies = 1;
  return deliver(pd, dc, paper);
}

}  // namespace

// The setting is looked at before PD_RETURNDEFAULT, so it wins when both are present. The default
// printer is the first queue, and having no queue is an error only on that path, since the dialog
// can still offer the PDF file.
BOOL run_print_dialog(PRINTDLGA* pd) {
  set_common_dialog_error(0);
  if (!pd) return FALSE;
  std::string choice = norv::settings::get("PRINTER");
  if (!choice.empty()) return answer_from_setting(pd, choice);
  if (pd->Flags & PD_RETURNDEFAULT) {
    std::vector<std::string> queues = norv::gdi::printer_queues();
    if (queues.empty()) {
      set_common_dialog_error(PDERR_NODEFAULTPRN);
      return FALSE;
    }
    return answer_from_setting(pd, "lp:" + queues.front());
  }
  PrintDialog d;
  d.pd = pd;
  d.queues = norv::gdi::printer_queues();
  d.paper = paper_of_block(pd->hDevMode);
  INT_PTR result = run_modal_template(nullptr, print_template(*pd), pd->hwndOwner, dialog_proc, reinterpret_cast<LPARAM>(&d));
  if (result == -1) {
    set_common_dialog_error(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  // Closing by Cancel ends here with no error set and nothing written to the caller's record.
  if (result != IDOK || !d.dc) return FALSE;
  return deliver(pd, d.dc, d.paper);
}

}  // namespace norv::platform::user::commdlg

BOOL PrintDlgA(LPPRINTDLGA dialog) { return norv::platform::user::commdlg::run_print_dialog(dialog); }
