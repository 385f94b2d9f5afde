// Which DirectX the system offers, as the engine probes it; the installers ask the same question.
#pragma once

#include "win/types.h"

namespace vireo {

// 0 (none), 0x100, 0x200, 0x300, 0x500 or 0x600, computed once for the process. `platform` is
// the system's platform id (2 on Windows NT).
HRESULT GetDirectXVersion(DWORD& version, DWORD& platform);

}  // namespace vireo
