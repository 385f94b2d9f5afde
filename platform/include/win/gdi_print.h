// Printing: printer device contexts that write each page into a PDF file, and the print and
// page setup dialogs that choose where pages go. Included by win/gdi.h.
#pragma once

#include "win/devmode.h"
#include "win/types.h"
#include "win/user_constants.h"

struct DOCINFOA {
  int cbSize;
  LPCSTR lpszDocName;
  LPCSTR lpszOutput;  // a file for the PDF instead of the chosen printer
  LPCSTR lpszDatatype;
  DWORD fwType;
};

using ABORTPROC = BOOL (*)(HDC dc, int code);
using LPPRINTHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPSETUPHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct PRINTDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;
  HDC hDC;
  DWORD Flags;
  WORD nFromPage;
  WORD nToPage;
  WORD nMinPage;
  WORD nMaxPage;
  WORD nCopies;
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPRINTHOOKPROC lpfnPrintHook;
  LPSETUPHOOKPROC lpfnSetupHook;
  LPCSTR lpPrintTemplateName;
  LPCSTR lpSetupTemplateName;
  HGLOBAL hPrintTemplate;
  HGLOBAL hSetupTemplate;
};
using LPPRINTDLGA = PRINTDLGA*;

inline constexpr DWORD PD_ALLPAGES = 0x00000000;
inline constexpr DWORD PD_SELECTION = 0x00000001;
inline constexpr DWORD PD_PAGENUMS = 0x00000002;
inline constexpr DWORD PD_NOSELECTION = 0x00000004;
inline constexpr DWORD PD_NOPAGENUMS = 0x00000008;
inline constexpr DWORD PD_COLLATE = 0x00000010;
inline constexpr DWORD PD_PRINTTOFILE = 0x00000020;
inline constexpr DWORD PD_PRINTSETUP = 0x00000040;
inline constexpr DWORD PD_NOWARNING = 0x00000080;
inline constexpr DWORD PD_RETURNDC = 0x00000100;
inline constexpr DWORD PD_RETURNIC = 0x00000200;
inline constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
inline constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
inline constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

inline constexpr int SP_ERROR = -1;
inline constexpr int SP_APPABORT = -2;

inline constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
inline constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;
inline constexpr DWORD PDERR_PRINTERNOTFOUND = 0x100B;

// The print dialog's controls.
inline constexpr int cmb4 = 0x0473;  // printer
inline constexpr int edt3 = 0x0482;  // copies
inline constexpr int stc5 = 0x0444;  // "Printer:"
inline constexpr int stc6 = 0x0445;  // "Copies:"

// Chooses a printer and its paper. The NORV_PRINTER setting answers without asking: "pdf:PATH"
// writes the document to PATH, "lp" or "lp:QUEUE" hands the PDF to the CUPS `lp` command,
// "cancel" answers Cancel. Unset, the dialog asks: a PDF file (its name typed in edt1) or one of
// the CUPS queues (cmb4), the paper (cmb2) and its orientation (rad1 portrait, rad2 landscape),
// and the number of copies (edt3). PD_RETURNDEFAULT answers without a dialog with the setting's
// printer or else CUPS' default queue. The paper starts as hDevMode says (a DEVMODEA block), else
// as the locale's paper (LC_PAPER) or the printing system's default; the chosen one comes back
// in hDevMode (made when the caller gave none; free it with GlobalFree) and the DC prints on it.
BOOL PrintDlgA(LPPRINTDLGA dialog);
DWORD CommDlgExtendedError();

// Where a printer dialog's choice is handed on: offsets (in characters) of the driver, the
// device and the output port, each a zero-ended text after the record, in one global block.
// The layer's driver is "norv"; its devices are the printer choices "pdf:HOST_PATH", "lp" and
// "lp:QUEUE".
struct DEVNAMES {
  WORD wDriverOffset;
  WORD wDeviceOffset;
  WORD wOutputOffset;
  WORD wDefault;
};
static_assert(sizeof(DEVNAMES) == 8);
inline constexpr WORD DN_DEFAULTPRN = 0x0001;

// A printer DC for a device that DEVNAMES names (the driver may be null), printing on the paper
// and in the orientation the mode gives (null, or fields it does not set: the default paper,
// portrait).
HDC CreateDCA(LPCSTR driver, LPCSTR device, LPCSTR output, const DEVMODEA* mode);

using LPPAGESETUPHOOK = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);
using LPPAGEPAINTHOOK = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct PAGESETUPDLGA {
  DWORD lStructSize;
  HWND hwndOwner;
  HGLOBAL hDevMode;
  HGLOBAL hDevNames;  // in: the printer to start from; out: the chosen one (DEVNAMES)
  DWORD Flags;
  POINT ptPaperSize;  // out: the paper as it lies (landscape: wider than high), in the unit of the flags
  RECT rtMinMargin;   // in with PSD_MINMARGINS; else out: the printer's
  RECT rtMargin;      // in with PSD_MARGINS; out: the chosen margins
  HINSTANCE hInstance;
  LPARAM lCustData;
  LPPAGESETUPHOOK lpfnPageSetupHook;
  LPPAGEPAINTHOOK lpfnPagePaintHook;
  LPCSTR lpPageSetupTemplateName;
  HGLOBAL hPageSetupTemplate;
};
using LPPAGESETUPDLGA = PAGESETUPDLGA*;

inline constexpr DWORD PSD_DEFAULTMINMARGINS = 0x00000000;
inline constexpr DWORD PSD_MINMARGINS = 0x00000001;
inline constexpr DWORD PSD_MARGINS = 0x00000002;
inline constexpr DWORD PSD_INTHOUSANDTHSOFINCHES = 0x00000004;
inline constexpr DWORD PSD_INHUNDREDTHSOFMILLIMETERS = 0x00000008;
inline constexpr DWORD PSD_DISABLEMARGINS = 0x00000010;
inline constexpr DWORD PSD_DISABLEPRINTER = 0x00000020;
inline constexpr DWORD PSD_NOWARNING = 0x00000080;
inline constexpr DWORD PSD_DISABLEORIENTATION = 0x00000100;
inline constexpr DWORD PSD_DISABLEPAPER = 0x00000200;
inline constexpr DWORD PSD_RETURNDEFAULT = 0x00000400;
inline constexpr DWORD PSD_ENABLEPAGESETUPHOOK = 0x00002000;
inline constexpr DWORD PSD_ENABLEPAGEPAINTHOOK = 0x00040000;
inline constexpr DWORD PSD_DISABLEPAGEPAINTING = 0x00080000;

// What the page paint hook is sent while the sample page is drawn: first the paper (wParam:
// the DMPAPER_ paper in the low word; orientation and printer kind in the high word, 0x0007
// portrait and 0x0003 landscape), then for each part the DC (wParam) and the part's rectangle
// (lParam, a RECT*). A hook that answers TRUE draws that part itself (for WM_PSD_PAGESETUPDLG:
// the whole sample).
inline constexpr UINT WM_PSD_PAGESETUPDLG = WM_USER;
inline constexpr UINT WM_PSD_FULLPAGERECT = WM_USER + 1;
inline constexpr UINT WM_PSD_MINMARGINRECT = WM_USER + 2;
inline constexpr UINT WM_PSD_MARGINRECT = WM_USER + 3;
inline constexpr UINT WM_PSD_GREEKTEXTRECT = WM_USER + 4;
inline constexpr UINT WM_PSD_ENVSTAMPRECT = WM_USER + 5;
inline constexpr UINT WM_PSD_YAFULLPAGERECT = WM_USER + 6;

inline constexpr DWORD PDERR_RETDEFFAILURE = 0x1009;

// The paper controls of the print and page setup dialogs: the paper list is cmb2 (win/commdlg.h)
// with its label stc2.
inline constexpr int rad1 = 0x0420;  // portrait
inline constexpr int rad2 = 0x0421;  // landscape

// The page setup dialog's controls.
inline constexpr int rct1 = 0x0433;  // the sample page
inline constexpr int edt4 = 0x0483;  // left margin
inline constexpr int edt5 = 0x0484;  // top margin
inline constexpr int edt6 = 0x0485;  // right margin
inline constexpr int edt7 = 0x0486;  // bottom margin

// Chooses a printer, its paper (A4, Letter, Legal or A5, portrait or landscape) and the margins,
// in thousandths of an inch (the default) or hundredths of a millimetre. The printer is chosen
// as PrintDlgA chooses it: NORV_PRINTER answers without asking ("cancel" as Cancel); unset, the
// dialog asks. The paper starts as hDevMode says, else as the locale's paper (LC_PAPER) or the
// printing system's default, portrait; PSD_DISABLEPAPER and PSD_DISABLEORIENTATION keep it. The
// setup hook sees the dialog's messages first (WM_INITDIALOG with the record in lParam); the
// paint hook is sent the WM_PSD_ messages while the sample page is drawn. The chosen printer
// comes back as hDevNames and the paper as hDevMode (a DEVMODEA block, made when the caller gave
// none; free both with GlobalFree).
BOOL PageSetupDlgA(LPPAGESETUPDLGA setup);

int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
