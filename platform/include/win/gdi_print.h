// Printing: printer device contexts that write each page into a PDF file, and the print
// dialog that chooses where pages go. Included by win/gdi.h.
#pragma once

#include "win/types.h"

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

// Chooses a printer. The NORV_PRINTER setting answers without asking: "pdf:PATH" writes the
// document to PATH, "lp" or "lp:QUEUE" hands the PDF to the CUPS `lp` command, "cancel"
// answers Cancel. Unset, the dialog asks: a PDF file (its name typed in edt1) or one of the
// CUPS queues (cmb4), and the number of copies (edt3). PD_RETURNDEFAULT answers without a
// dialog with the setting's printer or else CUPS' default queue.
BOOL PrintDlgA(LPPRINTDLGA dialog);
DWORD CommDlgExtendedError();

int StartDocA(HDC dc, const DOCINFOA* info);
int StartPage(HDC dc);
int EndPage(HDC dc);
int EndDoc(HDC dc);
int AbortDoc(HDC dc);
int SetAbortProc(HDC dc, ABORTPROC proc);
