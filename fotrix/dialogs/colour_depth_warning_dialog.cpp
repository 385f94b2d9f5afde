// The colour depth condition of the warning.
#include "dialogs/colour_depth_warning_dialog.h"

#include "win/gdi.h"

namespace fotrix {

bool DisplayNeedsColourWarning(DWORD use_16_colours) {
  if (use_16_colours != 0) return false;
  HDC screen = GetDC(nullptr);
  const int depth = GetDeviceCaps(screen, PLANES) * GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return depth < 8;
}

}  // namespace fotrix
