// A DIB section over memory its caller already holds, for code that draws straight into rows
// it owns (a picture being loaded) instead of drawing into a section of the same size and
// copying the rows out.
#pragma once

#include "win/gdi.h"

namespace norv {

// A DIB section whose pixels are `bits`, laid out as `info` gives them (DWORD-aligned rows,
// bottom-up for a positive height, colours as with DIB_RGB_COLORS). The memory stays the
// caller's: it must outlive the bitmap and is never freed by it. Null, with the last error set,
// for a header that CreateDIBSection would refuse or no memory.
HBITMAP create_dib_section_over(const BITMAPINFO* info, void* bits);

}  // namespace norv
