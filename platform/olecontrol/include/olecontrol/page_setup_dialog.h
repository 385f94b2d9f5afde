// The framework's page setup dialog: the layer's page setup with its record (m_psd) ready to
// adjust before DoModal, the chosen printer as a DC, and the drawing of the sample page offered
// to the dialog object part by part (OnDrawPage) before the layer draws it.
#pragma once

#include "olecontrol/wnd.h"
#include "win/gdi_print.h"

class CPageSetupDialog {
 public:
  explicit CPageSetupDialog(DWORD flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES, CWnd* parent = nullptr);
  CPageSetupDialog(const CPageSetupDialog&) = delete;
  CPageSetupDialog& operator=(const CPageSetupDialog&) = delete;
  virtual ~CPageSetupDialog();

  // IDOK, IDCANCEL, or 0 when the dialog failed.
  virtual INT_PTR DoModal();
  // A DC of the chosen printer on the chosen paper (the caller deletes it), or null.
  HDC CreatePrinterDC() const;
  // The chosen margins and the printer's least ones, in the record's unit (either may be null).
  void GetMargins(RECT* margins, RECT* minimum_margins) const;
  SIZE GetPaperSize() const { return {m_psd.ptPaperSize.x, m_psd.ptPaperSize.y}; }

  // A part of the sample page is being drawn: `message` is one of the WM_PSD_ messages, `dc`
  // the dialog's DC and `rect` the part. TRUE: the part is drawn; FALSE: the layer draws it.
  virtual UINT OnDrawPage(HDC dc, UINT message, const RECT& rect);

  PAGESETUPDLGA m_psd{};

 private:
  static UINT_PTR CALLBACK PaintHook(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam);
};
