// The help server's self-registration under HKEY_CLASSES_ROOT: its ProgID, the
// version-independent ProgID with CurVer, and the class key without a threading model.
#pragma once

#include "win/types.h"

namespace help {

inline constexpr const char* kProgId = "Fotrix Help RV0.00";
inline constexpr const char* kVersionIndependentProgId = "Fotrix Help RV";

HRESULT RegisterHelpServer(HINSTANCE library);
HRESULT UnregisterHelpServer();

}  // namespace help
