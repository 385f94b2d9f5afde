// A changed rectangle of the window: composed again and presented (the display composes tile by
// tile while presenting, so the present list is what counts).
#pragma once

#include "zxr/iwmx.h"

namespace imageroamer {

inline void Invalidate(IWMX* display, const RECT& rect) {
  display->InvalidateRect(&rect);
  display->InvalidateWindowRect(&rect);
}

}  // namespace imageroamer
