// Printing the control's current picture on one page: the page setup dialog picks printer,
// paper and margins, and the picture is printed as large as the margins allow with its
// proportions kept, at the top-left corner of the margins.
#pragma once

#include <string>

#include "olecontrol/page_setup_dialog.h"

namespace fotrix {

// What printing needs of the capture control.
class PrintOwner {
 public:
  virtual ~PrintOwner() = default;
  // The document's name (the control's SaveFileName).
  virtual std::string DocumentName() = 0;
  // The picture's size (ImageWidth, ImageHeight).
  virtual SIZE PictureSize() = 0;
  // Renders the current picture into `rect` of `dc`.
  virtual void RenderPicture(HDC dc, const RECT& rect) = 0;
  // Reports the system's text of the last error code as the control's error.
  virtual void ReportLastError() = 0;
};

// Fits a picture of `width` x `height` into `rect` on a device of dx by dy dots an inch: the
// full width or the full height of the rectangle, proportions kept in inches, anchored at its
// top-left corner. A picture without a size leaves the rectangle as it is.
void FitPicture(RECT& rect, int width, int height, int dx, int dy);

class CFotrixPrint : public CPageSetupDialog {
 public:
  // Shows the page setup and prints (the caller brackets it with the modal notifications).
  explicit CFotrixPrint(PrintOwner* owner);

  UINT OnDrawPage(HDC dc, UINT message, const RECT& rect) override;
  // Whether a page went to the printer.
  bool printed() const { return printed_; }

 private:
  void Print();

  PrintOwner* owner_;
  bool printed_ = false;
};

}  // namespace fotrix
