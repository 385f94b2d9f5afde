// PageSetupDlgA: the printer (chosen as the print dialog chooses it), the paper and its
// orientation, and the margins, with a sample page drawn through the caller's paint hook and the
// setup hook's look at every message.
#include <cmath>
#include <cstdio>
#include <cstring>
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
#include "win/gdi.h"
#include "win/gdi_print.h"
#include "win/memory.h"

namespace norv::platform::user::commdlg {

namespace gdi = norv::gdi;

namespace {

// The quarter inch round the paper that the printers cannot reach, and the margins a page
// starts with, in thousandths of an inch.
constexpr LONG kPrinterMargin = 250;
constexpr LONG kDefaultMargin = 1000;
constexpr WORD kPortraitLaser = 0x0007;   // the paint hook's "paper, portrait, HPPCL printer"
constexpr WORD kLandscapeLaser = 0x0003;  // "paper, landscape, HPPCL printer"
constexpr int kMarginEdits[4] = {edt4, edt5, edt6, edt7};  // left, top, right, bottom

struct PageSetup {
  // Borrowed from the caller for the whole call: the flags and hooks are read through it while the
  // dialog runs, and deliver() writes the results into it.
  PAGESETUPDLGA* psd = nullptr;
  bool metric = false;
  // Queue i is row i + 1 of the printer list, since row 0 is the PDF file, so this must not change
  // while the dialog is open.
  std::vector<std::string> queues;
  std::string preferred;  // the printer the caller's DEVNAMES names
  // Stays empty until finish() has accepted everything; run_page_setup_dialog() takes an empty
  // name as no answer.
  std::string printer;    // the choice, once made
  RECT margins{};         // in the caller's unit
  bool hook_told = false;  // the setup hook has had WM_INITDIALOG: it sees every message after
  // Filled from the caller's rtMinMargin or the 250 thousandths default, already in the caller's
  // unit. typed_margins() holds each side to it.
  RECT minimum{};
  gdi::PaperChoice sheet;  // the paper and its orientation
  POINT paper{};           // the paper's size as it lies, in the caller's unit
};

// Thousandths of an inch in the caller's unit (hundredths of a millimetre: 2.54 a thousandth).
LONG in_unit(LONG thousandths, bool metric) { return metric ? LONG(std::lround(thousandths * 2.54)) : thousandths; }

// The paper as it lies, in the caller's unit, from its size in tenths of a millimetre.
POINT paper_in_unit(const gdi::PaperChoice& sheet, bool metric) {
  // A side of 2100 tenths of a millimetre becomes 21000 hundredths when metric, or 2100 * 1000 /
  // 254 = 8268 thousandths of an inch after rounding.
  const SIZE tenths = gdi::paper_extent(sheet);
  auto convert = [metric](LONG t) { return metric ? t * 10 : LONG(std::lround(t * 1000.0 / 254.0)); };
  return POINT{convert(tenths.cx), convert(tenths.cy)};
}

std::string margin_text(long value, bool metric) {
  // Inches to three decimals, millimetres to two, without trailing zeros.
  char text[32];
  // The value has exactly as many decimals as are printed, so margin_value() reads the same number
  // back: 635 metric gives "6.35", which gives 635 again.
  std::snprintf(text, sizeof text, metric ? "%.2f" : "%.3f", metric ? value / 100.0 : value / 1000.0);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  // The point ends the stripping of zeros, so whole numbers keep theirs: 10000 in inches goes from
  // "10.000" to "10." to "10", and 0 ends as "0".
  if (s.back() == '.') s.pop_back();
  return s;
}

// Turns typed text back into the caller's unit, so "0.25" inches is 250 and "6.35" millimetres is
// 635. Empty text, trailing characters, negative numbers, infinities, NaN and anything above 1000
// inches or millimetres give nothing.
std::optional<long> margin_value(const std::string& text, bool metric) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  double value = std::strtod(text.c_str(), &end);
  // With no number at the start, strtod leaves `end` on the first character, so this test for
  // leftovers also catches text such as "abc".
  if (*end != 0 || !std::isfinite(value) || value < 0 || value > 1000) return std::nullopt;
  return std::lround(value * (metric ? 100.0 : 1000.0));
}

// Gives a reference, so callers can both read and assign a side. The index follows kMarginEdits
// (left, top, right, bottom); the two orders must change together or margins land on the wrong
// sides.
LONG& side(RECT& r, int index) { return index == 0 ? r.left : index == 1 ? r.top : index == 2 ? r.right : r.bottom; }

// Items are tabbed through in the order they are added, and each label comes right before its edit
// because a static's mnemonic moves the focus to the next control. The edits are therefore visited
// left, right, top, bottom, unlike the order of kMarginEdits, which only matters to the loops.
DialogTemplate page_setup_template(const PageSetup& s) {
  DialogTemplate t;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_CENTER | DS_SETFONT | DS_3DLOOK;
  t.title = "Page Setup";
  t.has_font = true;
  t.points = 8;
  t.face = "MS Sans Serif";
  // The sample page's place: the dialog draws it; the hidden frame only marks where.
  DialogItemTemplate sample = item(kStaticClass, rct1, "", SS_WHITEFRAME, {6, 6, 86, 106});
  // item() makes every control visible, so the bit is taken out again; the hidden window still has
  // a rectangle for draw_sample() to measure.
  sample.style &= ~DWORD(WS_VISIBLE);
  const char* unit = s.metric ? "Margins (millimetres)" : "Margins (inches)";
  t.items = {sample};
  const std::vector<DialogItemTemplate> paper = paper_items(92, 118, 6, 214);
  t.items.insert(t.items.end(), paper.begin(), paper.end());
  t.items.insert(t.items.end(), {
      item(kStaticClass, 0xFFFF, unit, SS_LEFT, {92, 40, 214, 48}),
      item(kStaticClass, 0xFFFF, "&Left:", SS_LEFT, {92, 54, 112, 62}),
      item(kEditClass, edt4, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {114, 52, 148, 64}),
      item(kStaticClass, 0xFFFF, "&Right:", SS_LEFT, {152, 54, 174, 62}),
      item(kEditClass, edt6, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {176, 52, 210, 64}),
      item(kStaticClass, 0xFFFF, "&Top:", SS_LEFT, {92, 70, 112, 78}),
      item(kEditClass, edt5, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {114, 68, 148, 80}),
      item(kStaticClass, 0xFFFF, "&Bottom:", SS_LEFT, {152, 70, 174, 78}),
      item(kEditClass, edt7, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_GROUP, {176, 68, 210, 80}),
  });
  // The printer rows start at 114 and end at 144, which leaves the buttons at 152 clear of them.
  std::vector<DialogItemTemplate> printers = printer_items(114);
  t.items.insert(t.items.end(), printers.begin(), printers.end());
  t.items.push_back(item(kButtonClass, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, {104, 152, 156, 166}));
  t.items.push_back(item(kButtonClass, IDCANCEL, "Cancel", BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, {162, 152, 214, 166}));
  t.units = RECT{0, 0, 220, 172};
  return t;
}

// The margins as typed, or nothing after telling the user what is wrong.
std::optional<RECT> typed_margins(HWND dialog, const PageSetup& s) {
  // Checks what the edits hold against the minimum and the paper, and changes nothing in `s`. A
  // side that can't be read stays 0 here, but `fits` is then already false, so the partial
  // rectangle is not returned.
  RECT typed{};
  bool fits = true;
  for (int i = 0; i < 4; ++i) {
    auto value = margin_value(item_text(dialog, kMarginEdits[i]), s.metric);
    // side() needs a rectangle it may write to and `s` is const, hence the copy.
    RECT minimum = s.minimum;
    fits = fits && value && *value >= side(minimum, i);
    if (value) side(typed, i) = LONG(*value);
  }
  // The sums must be strictly smaller than the paper: on paper 8268 wide, left and right margins
  // adding up to 8268 are refused because no room is left between them.
  fits = fits && typed.left + typed.right < s.paper.x && typed.top + typed.bottom < s.paper.y;
  if (fits) return typed;
  std::string text = "Each margin must be a number of " + std::string(s.metric ? "millimetres" : "inches") +
                     " no smaller than the printer's own (" + margin_text(s.minimum.left, s.metric) +
                     "), and together they must leave room on the page.";
  MessageBoxA(dialog, text.c_str(), "Page Setup", MB_OK | MB_ICONEXCLAMATION);
  return std::nullopt;
}

// The sample page: the paper fitted into the frame, the margins and lines of "text" inside
// them; each part is first offered to the paint hook.
void draw_sample(HWND dialog, HDC dc, const PageSetup& s) {
  RECT frame{};
  GetWindowRect(GetDlgItem(dialog, rct1), &frame);
  // GetWindowRect answers in screen coordinates, while the painting DC works in the dialog's
  // client area.
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&frame), 2);
  const DWORD flags = s.psd->Flags;
  LPPAGEPAINTHOOK hook = (flags & PSD_ENABLEPAGEPAINTHOOK) ? s.psd->lpfnPagePaintHook : nullptr;
  if (flags & PSD_DISABLEPAGEPAINTING) hook = nullptr;
  // The smaller ratio keeps both sides of the paper inside the frame, and the 8 pixels held back
  // leave a border where the shadow fits. For a frame of 108 by 118 and paper of 8500 by 11000 the
  // ratios are 100/8500 and 110/11000; the second wins with 0.01, so the page is 85 by 110 pixels
  // and a margin of 1000 is 10 pixels.
  const double scale = std::min(double(frame.right - frame.left - 8) / s.paper.x, double(frame.bottom - frame.top - 8) / s.paper.y);
  const int width = int(s.paper.x * scale), height = int(s.paper.y * scale);
  const LONG left = frame.left + (frame.right - frame.left - width) / 2;
  const LONG top = frame.top + (frame.bottom - frame.top - height) / 2;
  RECT full{left, top, left + width, top + height};
  auto inset = [&](const RECT& m) {
    return RECT{full.left + LONG(m.left * scale), full.top + LONG(m.top * scale), full.right - LONG(m.right * scale),
                full.bottom - LONG(m.bottom * scale)};
  };
  // All the rectangles are worked out before the hook is asked anything, so a hook that alters
  // `full` through its pointer does not move the margins or the text.
  RECT minimum = inset(s.minimum), margins = inset(s.margins);
  // The text stands inside the margins, a little way from them.
  RECT greek{margins.left + 1, margins.top + 1, margins.right - 1, margins.bottom - 1};
  auto ask = [&](UINT message, RECT* rect) {
    return hook && hook(dialog, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(rect)) != 0;
  };
  // The first question carries the paper's id in the low word and the orientation word in the high
  // one, with the caller's record as lparam. A nonzero answer ends the drawing of the whole
  // sample.
  const WORD kind = s.sheet.landscape ? kLandscapeLaser : kPortraitLaser;
  if (hook && hook(dialog, WM_PSD_PAGESETUPDLG, MAKELONG(WORD(s.sheet.paper), kind), reinterpret_cast<LPARAM>(s.psd)))
    return;
  // For each part a nonzero answer means that the default drawing of that part is left out. The
  // page must come first, since its white fill would cover the margins and the text.
  if (!ask(WM_PSD_FULLPAGERECT, &full)) {
    RECT shadow{full.left + 2, full.top + 2, full.right + 2, full.bottom + 2};
    FillRect(dc, &shadow, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    FillRect(dc, &full, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FrameRect(dc, &full, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
  // The answer is not used because this part has no default drawing; the hook just gets its turn.
  ask(WM_PSD_MINMARGINRECT, &minimum);
  if (!ask(WM_PSD_MARGINRECT, &margins)) {
    HPEN dotted = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
    HGDIOBJ old_pen = SelectObject(dc, dotted);
    HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, margins.left, margins.top, margins.right, margins.bottom);
    // The old brush and pen go back before the delete, because a pen must not be deleted while it
    // is selected into a DC. The stock brush needs no delete.
    SelectObject(dc, old_brush);
    SelectObject(dc, old_pen);
    DeleteObject(dotted);
  }
  if (!ask(WM_PSD_GREEKTEXTRECT, &greek)) {
    HBRUSH ink = CreateSolidBrush(RGB(160, 160, 160));
    // Lines one pixel high stand three pixels apart and stop short of the bottom: with top 10 and
    // bottom 20 they are at 11, 14 and 17. A rectangle with no height gives no lines.
    for (LONG y = greek.top + 1; y + 1 < greek.bottom; y += 3) {
      RECT line{greek.left + 1, y, greek.right - 1, y + 1};
      FillRect(dc, &line, ink);
    }
    DeleteObject(ink);
  }
}

// The paper or its orientation changed: the sample shows it, with the margins that still fit.
void paper_changed(HWND dialog, PageSetup& s) {
  s.sheet = chosen_paper(dialog);
  s.paper = paper_in_unit(s.sheet, s.metric);
  // The TRUE erases the background too, so a page of the former shape does not show beside the new
  // one.
  InvalidateRect(dialog, nullptr, TRUE);
}

// Takes the dialog's answers when OK is pressed. The paper is read first because typed_margins()
// measures against s.paper. Margins and printer are stored only once both are accepted, and a
// false answer leaves the dialog open after the user has been told why.
bool finish(HWND dialog, PageSetup& s) {
  paper_changed(dialog, s);
  auto margins = typed_margins(dialog, s);
  if (!margins) return false;
  std::string printer = chosen_printer(dialog, s.queues, "Page Setup");
  if (printer.empty()) return false;
  s.margins = *margins;
  s.printer = printer;
  return true;
}

// WM_INITDIALOG stores the PageSetup pointer and fills the controls; after that each message goes
// to the setup hook first, and the switch handles just what the hook answers with 0. OK ends the
// dialog only when finish() agrees.
INT_PTR CALLBACK dialog_proc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* s = reinterpret_cast<PageSetup*>(GetWindowLongPtrA(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    s = reinterpret_cast<PageSetup*>(lparam);
    SetWindowLongPtrA(dialog, DWLP_USER, lparam);
    fill_printers(dialog, s->queues, s->preferred);
    fill_paper(dialog, s->sheet, (s->psd->Flags & PSD_DISABLEPAPER) != 0,
               (s->psd->Flags & PSD_DISABLEORIENTATION) != 0);
    // A copy is shown because writing an edit can raise EN_CHANGE, whose handling below may assign
    // s->margins while this loop is still filling the boxes.
    RECT margins = s->margins;
    for (int i = 0; i < 4; ++i) {
      SetDlgItemTextA(dialog, kMarginEdits[i], margin_text(side(margins, i), s->metric).c_str());
      EnableWindow(GetDlgItem(dialog, kMarginEdits[i]), !(s->psd->Flags & PSD_DISABLEMARGINS));
    }
    // This has to follow fill_printers(), which ends in printers_changed() and enables edt1 again
    // when the PDF file is chosen.
    if (s->psd->Flags & PSD_DISABLEPRINTER) {
      EnableWindow(GetDlgItem(dialog, cmb4), FALSE);
      EnableWindow(GetDlgItem(dialog, edt1), FALSE);
    }
    // The setup hook sees the dialog made, with the caller's record.
    s->hook_told = true;
    // Set before the call, so that messages the hook itself causes while handling WM_INITDIALOG
    // reach it as well. Its result is returned as it is, since that value tells the dialog manager
    // whether to set the default focus.
    if ((s->psd->Flags & PSD_ENABLEPAGESETUPHOOK) && s->psd->lpfnPageSetupHook)
      return INT_PTR(s->psd->lpfnPageSetupHook(dialog, WM_INITDIALOG, wparam, reinterpret_cast<LPARAM>(s->psd)));
    return TRUE;
  }
  // Messages that arrive before WM_INITDIALOG find no pointer stored yet.
  if (!s) return FALSE;
  // A nonzero answer means the hook has dealt with the message, and nothing below runs: a hook
  // that takes the OK command also keeps finish() from being called.
  if (s->hook_told && (s->psd->Flags & PSD_ENABLEPAGESETUPHOOK) && s->psd->lpfnPageSetupHook &&
      s->psd->lpfnPageSetupHook(dialog, message, wparam, lparam))
    return TRUE;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(dialog, &ps);
      draw_sample(dialog, dc, *s);
      EndPaint(dialog, &ps);
      return TRUE;
    }
    case WM_COMMAND: {
      int id = LOWORD(wparam);
      if (id == cmb4 && HIWORD(wparam) == CBN_SELCHANGE) printers_changed(dialog);
      if ((id == cmb2 && HIWORD(wparam) == CBN_SELCHANGE) || ((id == rad1 || id == rad2) && HIWORD(wparam) == BN_CLICKED))
        paper_changed(dialog, *s);
      if ((id == edt4 || id == edt5 || id == edt6 || id == edt7) && HIWORD(wparam) == EN_CHANGE) {
        // The sample follows the margins as they are typed.
        RECT typed = s->margins;
        // A box that is empty or half typed keeps the last good margin for its side.
        for (int i = 0; i < 4; ++i)
          if (auto value = margin_value(item_text(dialog, kMarginEdits[i]), s->metric)) side(typed, i) = LONG(*value);
        // Margins that leave no room are not taken over, so draw_sample() keeps the previous ones.
        // The printer's minimum is not checked while typing; typed_margins() does that on OK.
        if (typed.left + typed.right < s->paper.x && typed.top + typed.bottom < s->paper.y) s->margins = typed;
        InvalidateRect(dialog, nullptr, TRUE);
      }
      if (id == IDOK && finish(dialog, *s)) EndDialog(dialog, IDOK);
      if (id == IDCANCEL) EndDialog(dialog, IDCANCEL);
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// The printer a DEVNAMES block names, or empty.
std::string named_printer(HGLOBAL names) {
  if (!names) return {};
  const auto* record = static_cast<const DEVNAMES*>(GlobalLock(names));
  if (!record) return {};
  // The name is copied into the string before the unlock, as the pointer holds only while the
  // block is locked.
  std::string device = reinterpret_cast<const char*>(record) + record->wDeviceOffset;
  GlobalUnlock(names);
  return device;
}

// A DEVNAMES block for the layer's driver and the chosen printer.
HGLOBAL devnames_for(const std::string& printer, bool is_default) {
  static constexpr char kDriver[] = "norv";
  // The header, the driver name with its terminator, the printer with its terminator, and one byte
  // that GMEM_ZEROINIT leaves as the terminator of the output name. With the 8-byte header and
  // "lp:office" the offsets are 8, 13 and 23, and the size is 24.
  const std::size_t size = sizeof(DEVNAMES) + sizeof kDriver + printer.size() + 1 + 1;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!block) return nullptr;
  auto* record = static_cast<DEVNAMES*>(GlobalLock(block));
  char* text = reinterpret_cast<char*>(record);
  record->wDriverOffset = WORD(sizeof(DEVNAMES));
  record->wDeviceOffset = WORD(record->wDriverOffset + sizeof kDriver);
  record->wOutputOffset = WORD(record->wDeviceOffset + printer.size() + 1);
  record->wDefault = is_default ? DN_DEFAULTPRN : 0;
  std::memcpy(text + record->wDriverOffset, kDriver, sizeof kDriver);
  std::memcpy(text + record->wDeviceOffset, printer.c_str(), printer.size() + 1);
  GlobalUnlock(block);
  return block;
}

// Passes the new blocks to the caller, who owns them from then on. The names are built first and
// the caller's old hDevNames is freed only after deliver_paper() has succeeded, so on failure that
// handle is still the old one.
BOOL deliver(PAGESETUPDLGA* psd, const PageSetup& s, bool is_default) {
  HGLOBAL names = devnames_for(s.printer, is_default);
  if (!names || !deliver_paper(&psd->hDevMode, s.sheet)) {
    if (names) GlobalFree(names);
    set_common_dialog_error(CDERR_MEMALLOCFAILURE);
    return FALSE;
  }
  if (psd->hDevNames) GlobalFree(psd->hDevNames);
  psd->hDevNames = names;
  psd->ptPaperSize = s.paper;
  psd->rtMinMargin = s.minimum;
  psd->rtMargin = s.margins;
  return TRUE;
}

}  // namespace

// Answers without a window when a setting exists or PSD_RETURNDEFAULT asks for it, and otherwise
// runs the dialog; both ways end in deliver(). The error is cleared first, so FALSE with error 0
// means a cancel, or a null record.
BOOL run_page_setup_dialog(PAGESETUPDLGA* psd) {
  set_common_dialog_error(0);
  if (!psd) return FALSE;
  if (psd->lStructSize != sizeof(PAGESETUPDLGA)) {
    set_common_dialog_error(CDERR_STRUCTSIZE);
    return FALSE;
  }
  PageSetup s;
  s.psd = psd;
  s.metric = (psd->Flags & PSD_INHUNDREDTHSOFMILLIMETERS) != 0;
  s.sheet = paper_of_block(psd->hDevMode);
  s.paper = paper_in_unit(s.sheet, s.metric);
  // A quarter inch is 250 as it stands, or 250 * 2.54 = 635 hundredths of a millimetre. Values the
  // caller supplies are already in the chosen unit and are not converted.
  const LONG printer_margin = in_unit(kPrinterMargin, s.metric);
  s.minimum = (psd->Flags & PSD_MINMARGINS) ? psd->rtMinMargin
                                            : RECT{printer_margin, printer_margin, printer_margin, printer_margin};
  const LONG default_margin = in_unit(kDefaultMargin, s.metric);
  s.margins = (psd->Flags & PSD_MARGINS) ? psd->rtMargin : RECT{default_margin, default_margin, default_margin, default_margin};

  std::string setting = norv::settings::get("PRINTER");
  if ((psd->Flags & PSD_RETURNDEFAULT) || !setting.empty()) {
    // A request for the defaults requires both handles to be null on entry, and this is checked
    // before the setting is looked at.
    if (psd->Flags & PSD_RETURNDEFAULT && (psd->hDevNames || psd->hDevMode)) {
      set_common_dialog_error(PDERR_RETDEFFAILURE);
      return FALSE;
    }
    if (setting == "cancel") return FALSE;
    if (setting.empty()) {
      std::vector<std::string> queues = norv::gdi::printer_queues();
      if (queues.empty()) {
        set_common_dialog_error(PDERR_NODEFAULTPRN);
        return FALSE;
      }
      // The first queue stands for the default printer, written in the same "lp:" form that
      // chosen_printer() gives.
      setting = "lp:" + queues.front();
    }
    s.printer = setting;
    return deliver(psd, s, true);
  }

  s.queues = norv::gdi::printer_queues();
  s.preferred = named_printer(psd->hDevNames);
  // The dialog procedure works on `s` by pointer; it can live on this stack because the call
  // returns only when the dialog has ended.
  INT_PTR result = run_modal_template(nullptr, page_setup_template(s), psd->hwndOwner, dialog_proc,
                                      reinterpret_cast<LPARAM>(&s));
  if (result == -1) {
    set_common_dialog_error(CDERR_DIALOGFAILURE);
    return FALSE;
  }
  if (result != IDOK || s.printer.empty()) return FALSE;
  return deliver(psd, s, false);
}

}  // namespace norv::platform::user::commdlg

BOOL PageSetupDlgA(LPPAGESETUPDLGA setup) { return norv::platform::user::commdlg::run_page_setup_dialog(setup); }
