// The colour depth and the compression a save format is given before it writes the control's
// picture.
#pragma once

#include "pixvert/format.h"

namespace fotrix {

// Sets the format's depth for a picture of `depth` bits (24, 16, 8 or 4), trying the format's
// depth flags from the nearest outwards until one is taken (deeper ones first, then shallower).
// The last answer of the format, or the failure of asking it for its depth interface.
HRESULT ApplyDepth(IUnknown* format, int depth);

// The compression value to keep for `value` with `format`: limited from above to the format's
// maximum, and handed to the format, when the format has one; `value` as it is otherwise.
int ApplyCompression(IUnknown* format, int value);

}  // namespace fotrix
