#include "zxr_raster.h"

namespace zxr {

HRESULT ZxrRaster::SetupTransform(const ZxrTriangle*, ZxrSpan*, LONG*) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawSpans24(const ZxrSpan*, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawSpans32(const ZxrSpan*, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawSpansAlpha(const ZxrSpan*, LONG) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawQuad(const ZxrTriangle*, ZxrSpan*, LONG*, LONG, const RECT*) { return E_NOTIMPL; }
HRESULT ZxrRaster::DrawTransformed(const RECT*, ZxrTriangle*, const ZxrVertex*, const ZxrVertex*, const ZxrVertex*, ZxrSpan*, LONG*) { return E_NOTIMPL; }

}  // namespace zxr
