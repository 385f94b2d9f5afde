// CHelpPrinter: the help server's printer. It runs the print dialog, keeps the printer's device
// context, page size and scale, and runs a job page by page for whatever prints the pages,
// showing Cancel in Print's place while the job runs. Cancel clears the printing flag, which the
// printer's abort procedure answers, and the job lets the panel's messages through between
// pages so that Cancel can be pressed.
#pragma once

#include <cstdint>
#include <string>

#include "win/gdi.h"
#include "win/types.h"

namespace help {

class CHelpErrorReporter;
class HelpPrintControl;

// What a job prints: a number of pages, each printed onto the device context when asked.
class HelpPrintPages {
 public:
  virtual ~HelpPrintPages() = default;
  virtual long GetPageCount() const = 0;
  // S_OK when printed, S_FALSE when there is no such page, a failure otherwise.
  virtual HRESULT PrintPage(HDC dc, long page) = 0;
};

// Message numbers of printing.
inline constexpr std::int32_t kMessageDialogCancelled = 5;
inline constexpr std::int32_t kMessagePrintingError = 6;
inline constexpr std::int32_t kMessageNoGraphics = 8;

class CHelpPrinter {
 public:
  CHelpPrinter();
  ~CHelpPrinter();
  CHelpPrinter(const CHelpPrinter&) = delete;
  CHelpPrinter& operator=(const CHelpPrinter&) = delete;

  // Deletes the printer's device context and forgets it.
  void ReleaseDC();
  HDC GetDC() const { return dc_; }
  // E_FAIL for no window (kept all the same).
  HRESULT SetOwner(HWND owner);
  // E_FAIL for none (nothing kept).
  HRESULT SetPrintControl(HelpPrintControl* control);
  HRESULT SetReporter(CHelpErrorReporter* reporter);
  // Keeps a copy: the job carries the name of the last titled page.
  HRESULT SetDocumentTitle(const char* name);
  const std::string& DocumentTitle() const { return documentName_; }
  HRESULT ReadPageSize();
  void GetPageSize(long size[2]) const;
  // Both scales from the screen's and the printer's pixels per inch.
  HRESULT ComputeScale();
  void GetScale(float* x, float* y) const;
  // The larger over the smaller: never below 1.
  static float ScaleFor(int screenPerInch, int printerPerInch);
  // Asks for the printer. Cancelled or failed: message 5; a printer that cannot take bitmaps:
  // message 8; both E_FAIL with the printing state left.
  HRESULT RunPrintDialog();
  // Cancel in Print's place while true.
  bool SetPrinting(bool printing);
  bool IsPrinting() const { return printing_; }
  // Prints every page of `pages` in one job. A refused job or a failed page is reported
  // (message 6) and the job abandoned; a cancelled job stops quietly. The last page's result.
  HRESULT PrintDocument(HelpPrintPages* pages);
  void SetBackgroundColour(COLORREF colour) { background_ = colour; }
  bool Failed() const { return failed_; }
  // Pages that went to the printer in the last job (none when it was abandoned).
  long PagesPrinted() const { return pagesPrinted_; }

 private:
  static BOOL PrintAbortProc(HDC dc, int code);
  void Report(std::int32_t message) const;
  // Lets the panel's messages through, Cancel among them.
  void PumpMessages();

  std::string documentName_;
  bool hasDocumentName_ = false;
  HWND owner_ = nullptr;
  HelpPrintControl* printControl_ = nullptr;
  CHelpErrorReporter* reporter_ = nullptr;
  HDC dc_ = nullptr;
  bool printing_ = true;
  bool failed_ = false;
  long pagesPrinted_ = 0;
  long pageWidth_ = 0;
  long pageHeight_ = 0;
  float scaleX_ = 1.0f;
  float scaleY_ = 1.0f;
  COLORREF background_ = 0xFFFFFF;
};

}  // namespace help
