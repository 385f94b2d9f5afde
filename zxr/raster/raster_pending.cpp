// Drawing, text and filter operations: not built yet; each answers E_NOTIMPL so
// that callers see a failure rather than an undrawn success.
#include "zxr_raster.h"

namespace zxr {

// Answers drawing, text and filter calls with E_NOTIMPL and does nothing else. The parameters are
// unnamed, so no pointer is checked or read, and a null argument gets the same answer as a valid
// one. No pixel, rectangle or list changes, and the object's own state is not used. E_NOTIMPL is a
// failure code, so a caller testing with FAILED or SUCCEEDED takes its error path.
HRESULT ZxrRaster::Fill32(DWORD, BYTE*, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::Fill24(DWORD, BYTE*, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawLine24(BYTE*, LONG, LONG, LONG, LONG, LONG, DWORD) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawHighlightFrame24(BYTE*, LONG, const RECT*) { return E_NOTIMPL; }
HRESULT ZxrRaster::BlendFill24(const ZxrBlitBlock*) { return E_NOTIMPL; }
HRESULT ZxrRaster::TintBits32(const ZxrBlitBlock*) { return E_NOTIMPL; }
HRESULT ZxrRaster::TileBlit24(const ZxrBlitBlock*, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::TileBlit32(const ZxrBlitBlock*, LONG, LONG, LONG, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::AdjustBrightness24(BYTE*, LONG, const RECT*, LONG) { return E_NOTIMPL; }
// The output pointer is not written, not even with null, so a caller must not use it after this
// result unless it set the pointer itself beforehand.
HRESULT ZxrRaster::CreateDisplayList(const ZxrElementList*, ZxrElementList**, const RECT*) { return E_NOTIMPL; }
// Nothing is released here: a list passed in stays as it was, and the failure code tells the
// caller so.
HRESULT ZxrRaster::FreeDisplayList(ZxrElementList*) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawShapes(const ZxrSurface*, const ZxrElementList*) { return E_NOTIMPL; }
HRESULT ZxrRaster::BoxBlur32(const ZxrSurface*, const ZxrSurface*, LONG, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawElementAt(const ZxrSurface*, const ZxrElementList*, const RECT*) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawElement(const ZxrSurface*, const ZxrElementList*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::BlendGradientRects24(const ZxrSurface*, const void*, const RECT*, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::GradientRects24(const ZxrSurface*, const void*, const RECT*, LONG) { return E_NOTIMPL; }
// The block is not looked at, so the destination keeps its pixels whatever the level.
HRESULT ZxrRaster::CrossFade24(const ZxrBlitBlock*, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawLineElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawTextElementAt(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawTextElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawTextBoxElementAt(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawTextBoxElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawFillElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawBlendFillElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawPolygonElement(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawImageElement24(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }
// Like the other element calls, this ignores both the rectangle and the two float arguments.
HRESULT ZxrRaster::DrawImageElement32(const ZxrSurface*, const void*, const RECT*, float, float) { return E_NOTIMPL; }

}  // namespace zxr
