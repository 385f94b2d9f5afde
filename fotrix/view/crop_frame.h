// The dotted frame the capture control's windows draw around a crop.
#pragma once

#include "win/gdi.h"

namespace fotrix {

inline constexpr COLORREF kCropFrameColour = RGB(6, 0, 0);

// Draws `frame` as a dotted outline in the crop colour, leaving what is inside it alone.
inline void DrawCropFrame(HDC dc, const RECT& frame) {
  HPEN pen = CreatePen(PS_DOT, 1, kCropFrameColour);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  HGDIOBJ old_brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  Rectangle(dc, frame.left, frame.top, frame.right, frame.bottom);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_pen);
  DeleteObject(pen);
}

}  // namespace fotrix
