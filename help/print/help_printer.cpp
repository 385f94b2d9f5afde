/*
 * Runs the print dialog, keeps the device context it yields and drives a job over the caller's
 * pages. RunPrintDialog has to succeed before PrintDocument, which refuses to start without a
 * device context and does not set the printing flag itself. That flag is the state everything
 * shares: SetPrinting changes it together with the print control, the abort procedure answers with
 * it, and the job looks at it around each page's end. Messages are pumped between pages, so a
 * handler can clear the flag while PrintDocument is still on the stack.
 */
#include "print/help_printer.h"

#include <algorithm>
#include <atomic>

#include "directory/error_reporter.h"
#include "panel/button_groups.h"
#include "win/errors.h"
#include "win/gdi_print.h"
#include "win/memory.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace help {

namespace {

// The printer whose job runs: the abort procedure has only the device context to go by.
std::atomic<CHelpPrinter*> g_printerInUse{nullptr};

}  // namespace

CHelpPrinter::CHelpPrinter() = default;

CHelpPrinter::~CHelpPrinter() {
  ReleaseDC();
  if (printControl_ != nullptr) printControl_->Release();
  CHelpPrinter* self = this;
  // Cleared only while it still names this printer, so that destroying one printer does not take
  // the abort procedure's answer away from another's running job.
  g_printerInUse.compare_exchange_strong(self, nullptr);
}

void CHelpPrinter::ReleaseDC() {
  if (dc_ != nullptr) DeleteDC(dc_);
  dc_ = nullptr;
}

HRESULT CHelpPrinter::SetOwner(HWND owner) {
  owner_ = owner;
  return owner == nullptr || owner == reinterpret_cast<HWND>(-1) ? E_FAIL : S_OK;
}

HRESULT CHelpPrinter::SetPrintControl(HelpPrintControl* control) {
  if (control == nullptr) return E_FAIL;
  // Held: the panel may let its controls go before the directory lets the printer go.
  control->AddRef();
  // Released after the new reference is taken: setting the control already held must not drop its
  // last reference in between.
  if (printControl_ != nullptr) printControl_->Release();
  printControl_ = control;
  return S_OK;
}

HRESULT CHelpPrinter::SetReporter(CHelpErrorReporter* reporter) {
  reporter_ = reporter;
  return S_OK;
}

HRESULT CHelpPrinter::SetDocumentTitle(const char* name) {
  documentName_ = name != nullptr ? name : "";
  // Null and empty stay apart: after null the job gets no name at all, after "" it gets an empty
  // one.
  hasDocumentName_ = name != nullptr;
  return S_OK;
}

HRESULT CHelpPrinter::ReadPageSize() {
  if (dc_ == nullptr) return E_FAIL;
  pageWidth_ = GetDeviceCaps(dc_, HORZRES);
  pageHeight_ = GetDeviceCaps(dc_, VERTRES);
  return S_OK;
}

void CHelpPrinter::GetPageSize(long size[2]) const {
  size[0] = pageWidth_;
  size[1] = pageHeight_;
}

float CHelpPrinter::ScaleFor(int screenPerInch, int printerPerInch) {
  const int larger = std::max(screenPerInch, printerPerInch);
  const int smaller = std::min(screenPerInch, printerPerInch);
  // A screen at 96 and a printer at 600 pixels per inch give 6.25, in either order. A resolution
  // of 0 gives 1 instead of a division by zero.
  return smaller > 0 ? static_cast<float>(larger) / static_cast<float>(smaller) : 1.0f;
}

HRESULT CHelpPrinter::ComputeScale() {
  HDC screen = ::GetDC(owner_);
  // Without a screen device context 96 pixels per inch is assumed; without a printer the screen's
  // figures stand in for the printer's, which makes both scales 1.
  const int screenX = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
  const int screenY = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
  if (screen != nullptr) ::ReleaseDC(owner_, screen);
  const int printerX = dc_ != nullptr ? GetDeviceCaps(dc_, LOGPIXELSX) : screenX;
  const int printerY = dc_ != nullptr ? GetDeviceCaps(dc_, LOGPIXELSY) : screenY;
  scaleX_ = ScaleFor(screenX, printerX);
  scaleY_ = ScaleFor(screenY, printerY);
  return S_OK;
}

void CHelpPrinter::GetScale(float* x, float* y) const {
  if (x != nullptr) *x = scaleX_;
  if (y != nullptr) *y = scaleY_;
}

bool CHelpPrinter::SetPrinting(bool printing) {
  printing_ = printing;
  if (printControl_ != nullptr) printControl_->SetPrinting(printing);
  return printing_;
}

BOOL CHelpPrinter::PrintAbortProc(HDC, int) {
  CHelpPrinter* printer = g_printerInUse.load();
  // FALSE makes GDI cancel the job, so both a cleared flag and the lack of a registered printer
  // stop it.
  return printer != nullptr && printer->IsPrinting() ? TRUE : FALSE;
}

void CHelpPrinter::Report(std::int32_t message) const {
  if (reporter_ == nullptr) return;
  const HelpError failure{message, 7, E_FAIL};
  reporter_->Report(6, 6, nullptr, &failure);
}

HRESULT CHelpPrinter::RunPrintDialog() {
  // The flag must be true by the time PrintDocument runs, or the job would count as cancelled
  // after its first page.
  SetPrinting(true);
  ReleaseDC();
  PRINTDLGA dialog{};
  dialog.lStructSize = 66;
  dialog.hwndOwner = owner_;
  dialog.Flags = PD_RETURNDC | PD_NOSELECTION | PD_NOPAGENUMS | PD_DISABLEPRINTTOFILE | PD_HIDEPRINTTOFILE;
  dialog.nFromPage = 1;
  dialog.nToPage = 1;
  dialog.nCopies = 1;
  const bool chosen = PrintDlgA(&dialog) != FALSE;
  // The DC keeps the printer and its paper; the dialog's records are not needed.
  if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
  const bool graphics = chosen && dialog.hDC != nullptr && (GetDeviceCaps(dialog.hDC, RASTERCAPS) & RC_BITBLT) != 0;
  if (graphics) {
    // The device context now belongs to this object, and ReleaseDC deletes it. The page size and
    // the scale are read from it, so it is stored first.
    dc_ = dialog.hDC;
    ReadPageSize();
    ComputeScale();
    SetAbortProc(dc_, &CHelpPrinter::PrintAbortProc);
    return S_OK;
  }
  if (dialog.hDC != nullptr) DeleteDC(dialog.hDC);
  SetPrinting(false);
  // A device context without RC_BITBLT gives the no-graphics message; a cancelled dialog, or one
  // that returned no device context, gives the other.
  Report(chosen && dialog.hDC != nullptr ? kMessageNoGraphics : kMessageDialogCancelled);
  return E_FAIL;
}

void CHelpPrinter::PumpMessages() {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The peek has already removed the quit message, so it is posted again with its exit code.
    // Pumping must stop here, or the loop would fetch the same message for ever.
    if (message.message == WM_QUIT) {
      // The program's loop ends it, once the job is over.
      PostQuitMessage(static_cast<int>(message.wParam));
      return;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
}

HRESULT CHelpPrinter::PrintDocument(HelpPrintPages* pages) {
  failed_ = false;
  pagesPrinted_ = 0;
  if (pages == nullptr || dc_ == nullptr) return E_FAIL;
  // Set before the job starts, as the abort procedure answers FALSE while no printer is
  // registered.
  g_printerInUse = this;
  const long count = pages->GetPageCount();
  DOCINFOA info{};
  info.cbSize = sizeof info;
  info.lpszDocName = hasDocumentName_ ? documentName_.c_str() : nullptr;
  if (StartDocA(dc_, &info) <= 0) {
    // Nothing printed, and the user is told so.
    failed_ = true;
    SetPrinting(false);
    Report(kMessagePrintingError);
    return E_FAIL;
  }
  HRESULT result = S_OK;
  bool cancelled = false;
  for (long page = 0; page < count; ++page) {
    if (StartPage(dc_) <= 0) {
      failed_ = true;
      result = E_FAIL;
      break;
    }
    result = pages->PrintPage(dc_, page);
    if (FAILED(result)) {
      failed_ = true;
      break;
    }
    const int ended = EndPage(dc_);
    // Tested ahead of the general failure check: SP_APPABORT is negative too, and a cancel would
    // otherwise be reported as a printing error.
    if (ended == SP_APPABORT || !printing_) {
      // Cancel was pressed: the abort procedure has stopped the job.
      cancelled = true;
      break;
    }
    if (ended <= 0) {
      failed_ = true;
      result = E_FAIL;
      break;
    }
    ++pagesPrinted_;
    if (result == S_FALSE) break;
    PumpMessages();
    if (!printing_) {
      cancelled = true;
      break;
    }
  }
  // A cancelled job is dropped like a failed one, but `result` keeps the last page's success code
  // and no message is shown.
  if (failed_ || cancelled) {
    AbortDoc(dc_);
    pagesPrinted_ = 0;
  } else if (EndDoc(dc_) <= 0) {
    failed_ = true;
    result = E_FAIL;
  }
  g_printerInUse = nullptr;
  SetPrinting(false);
  if (failed_) Report(kMessagePrintingError);
  return result;
}

}  // namespace help
