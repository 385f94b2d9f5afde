// The colour depth and the compression a save format is given before it writes the control's
// picture.
#pragma once

#include <string>

#include "pixvert/format.h"
#include "win/types.h"

namespace fotrix {

// Sets the format's depth for a picture of `depth` bits (24, 16, 8 or 4), trying the format's
// depth flags from the nearest outwards until one is taken (deeper ones first, then shallower).
// The last answer of the format, or the failure of asking it for its depth interface.
HRESULT ApplyDepth(IUnknown* format, int depth);

// The compression value to keep for `value` with `format`: limited from above to the format's
// maximum, and handed to the format, when the format has one; `value` as it is otherwise.
int ApplyCompression(IUnknown* format, int value);

// The format's options dialog over `picture` (its preview), from the options panel of the
// install folder ("Panels\Other\FotrixPixvertopt.pnl") in the variant drawn for the screen
// `window` is on, with the format set to `depth` first. The dialog's answer (S_OK accepted);
// E_INVALIDARG without a format or a picture.
HRESULT ShowFormatOptions(IPixvertFormat4* format, IPixvertImage2* picture, const std::string& install_path,
                          HWND window, int depth);

}  // namespace fotrix
