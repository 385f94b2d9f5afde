// Module-wide state the framework's own files share.
#pragma once

#include "win/types.h"

// Stored by DllMain at attach.
void ComUtilsSetModuleInstance(HINSTANCE instance);
// The module lock count: live objects plus outstanding LockServer(TRUE) calls.
LONG ComUtilsGetLockCount();
