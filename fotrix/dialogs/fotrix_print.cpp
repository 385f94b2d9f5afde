// Printing the control's picture.
#include "dialogs/fotrix_print.h"

#include "win/gdi.h"
#include "win/kernel.h"

namespace fotrix {

// Prints the owner's picture on one page and draws the sample in the page setup dialog. The
// constructor runs both the dialog and the print job, so the outcome is known when it returns.
// Both drawing paths shrink their rectangle with FitPicture and then let the owner render into it.
// FitPicture tries the full width first: a 640 x 480 picture in an 800 x 1000 rectangle at equal
// resolutions needs a height of 800 * 480 / 640 = 600, which fits, so the bottom edge moves.
void FitPicture(RECT& rect, int width, int height, int dx, int dy) {
  if (width <= 0 || height <= 0 || dx <= 0 || dy <= 0) return;
  const int rect_width = rect.right - rect.left, rect_height = rect.bottom - rect.top;
  const int fitted_height = MulDiv(rect_width * dy, height, width * dx);
  if (fitted_height > rect_height) rect.right = rect.left + MulDiv(rect_height * dx, width, height * dy);
  else rect.bottom = rect.top + fitted_height;
}

CFotrixPrint::CFotrixPrint(PrintOwner* owner) : CPageSetupDialog(PSD_INTHOUSANDTHSOFINCHES, nullptr), owner_(owner) {
  Print();
}

void CFotrixPrint::Print() {
  if (owner_ == nullptr || DoModal() != IDOK) return;
  HDC printer = CreatePrinterDC();
  if (printer == nullptr) {
    owner_->ReportLastError();
    return;
  }
  RECT margins{};
  GetMargins(&margins, nullptr);
  const int dpi_x = GetDeviceCaps(printer, LOGPIXELSX), dpi_y = GetDeviceCaps(printer, LOGPIXELSY);
  const int paper_width = GetDeviceCaps(printer, PHYSICALWIDTH), paper_height = GetDeviceCaps(printer, PHYSICALHEIGHT);
  const int offset_x = GetDeviceCaps(printer, PHYSICALOFFSETX), offset_y = GetDeviceCaps(printer, PHYSICALOFFSETY);
  RECT area{MulDiv(margins.left, dpi_x, 1000), MulDiv(margins.top, dpi_y, 1000),
            paper_width - MulDiv(margins.right, dpi_x, 1000), paper_height - MulDiv(margins.bottom, dpi_y, 1000)};
  const SIZE picture = owner_->PictureSize();
  FitPicture(area, picture.cx, picture.cy, dpi_x, dpi_y);
  // Margins count from the paper's edge, but the printer's device context starts at the printable
  // area, so the unprintable offset is taken off after fitting.
  OffsetRect(&area, -offset_x, -offset_y);

  const std::string name = owner_->DocumentName();
  DOCINFOA document{};
  document.cbSize = 20;
  document.lpszDocName = name.c_str();
  if (StartDocA(printer, &document) <= 0) {
    owner_->ReportLastError();
    DeleteDC(printer);
    return;
  }
  if (StartPage(printer) <= 0) {
    owner_->ReportLastError();
  } else {
    owner_->RenderPicture(printer, area);
    if (EndPage(printer) <= 0) owner_->ReportLastError();
    else printed_ = true;
  }
  if (EndDoc(printer) <= 0) {
    owner_->ReportLastError();
    // A failed EndDoc takes back the success noted after EndPage.
    printed_ = false;
  }
  DeleteDC(printer);
}

UINT CFotrixPrint::OnDrawPage(HDC dc, UINT message, const RECT& rect) {
  if (message != WM_PSD_GREEKTEXTRECT || owner_ == nullptr) return FALSE;
  RECT sample = rect;
  const SIZE picture = owner_->PictureSize();
  FitPicture(sample, picture.cx, picture.cy, 1, 1);
  owner_->RenderPicture(dc, sample);
  return TRUE;
}

}  // namespace fotrix
