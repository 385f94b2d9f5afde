// The display's injected failures and oddities (see norv/ddraw_test.h), as the device reads them.
#pragma once

#include <optional>

#include "norv/ddraw_test.h"

namespace norv::ddraw {

// The injected answer for one call of the operation, if any is left (and counts it).
std::optional<HRESULT> take_busy(Busy operation);
DWORD driver_caps_removed();
DWORD driver_caps_added();
// The pixel format reported for a depth: the injected one, or the standard one.
DDPIXELFORMAT reported_format(DWORD depth);

}  // namespace norv::ddraw
