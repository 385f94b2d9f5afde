// Printing the view's picture: the printer the user chooses gets one page with the picture as
// large as fits, centred, sent one row at a time.
#include <algorithm>

#include "view/view_record.h"
#include "win/gdi.h"
#include "win/memory.h"

namespace imageroamer {

void PrintPicture(HWND owner, const ZxrSurface& source) {
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner;
  dialog.Flags = PD_RETURNDC;
  if (!PrintDlgA(&dialog)) return;
  if (dialog.hDC != nullptr) {
    DOCINFOA document{};
    document.cbSize = sizeof document;
    document.lpszDocName = "IMage Roamer";
    StartDocA(dialog.hDC, &document);
    StartPage(dialog.hDC);
    PrintPictureRows(dialog.hDC, source);
    EndPage(dialog.hDC);
    EndDoc(dialog.hDC);
    DeleteDC(dialog.hDC);
  }
  if (dialog.hDevMode != nullptr) GlobalFree(dialog.hDevMode);
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
}

void PrintPictureRows(HDC printer, const ZxrSurface& source) {
  // A view without a picture prints an empty page.
  if (source.format != ZXR_FORMAT_RGB24 || source.bits == nullptr || source.width <= 0 || source.height <= 0) return;
  const int across = GetDeviceCaps(printer, HORZRES);
  const int down = GetDeviceCaps(printer, VERTRES);
  const float scale = std::min(float(across) / float(source.width), float(down) / float(source.height));
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), source.width, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  const int width = int(float(source.width) * scale);
  const int x = (across - width) / 2;
  float y = float(down - int(float(source.height) * scale)) * 0.5f;
  for (LONG row = 0; row < source.height; ++row) {
    const int top = int(y);
    y += scale;
    StretchDIBits(printer, x, top, width, int(y) - top, 0, 0, source.width, 1,
                  source.bits + std::ptrdiff_t(row) * source.stride, &info, DIB_RGB_COLORS, SRCCOPY);
  }
}

}  // namespace imageroamer
