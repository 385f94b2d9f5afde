// The display-list half of the drawing surface is not built into this server yet: each of its
// methods says so rather than drawing nothing in silence.
#include "draw/draw_surface_object.h"

namespace binsrv {

HRESULT DrawSurface::DrawElementList(const BinElementHeader*, const BinSurfaceDescriptor*, const RECT*) {
  return E_NOTIMPL;
}

#define BINSRV_PENDING_KIND(method)                                                          \
  HRESULT DrawSurface::method(const void*, const BinSurfaceDescriptor*, const RECT*, LONG) { \
    return E_NOTIMPL;                                                                        \
  }
BINSRV_PENDING_KIND(DrawDrawables)
BINSRV_PENDING_KIND(DrawGroups)
BINSRV_PENDING_KIND(DrawClippedGroups)
BINSRV_PENDING_KIND(DrawGradients)
BINSRV_PENDING_KIND(DrawImages)
BINSRV_PENDING_KIND(DrawImageWindows)
BINSRV_PENDING_KIND(DrawTiles)
BINSRV_PENDING_KIND(DrawTextBoxes)
BINSRV_PENDING_KIND(DrawWrappedTexts)
BINSRV_PENDING_KIND(DrawTexts)
BINSRV_PENDING_KIND(DrawLines)
BINSRV_PENDING_KIND(DrawRects)
BINSRV_PENDING_KIND(DrawHorizontalRules)
BINSRV_PENDING_KIND(DrawScaledImages)
BINSRV_PENDING_KIND(DrawScaledImagesFiltered)
BINSRV_PENDING_KIND(DrawTriangles)
BINSRV_PENDING_KIND(DrawVerticalRules)
BINSRV_PENDING_KIND(DrawImagesWithValue)
#undef BINSRV_PENDING_KIND

}  // namespace binsrv
