// Which DirectX the system offers, probed through the exports and interfaces of its libraries as
// the DirectX SDK's version probe does: 0 (none), 0x100, 0x200, 0x300, 0x500 or 0x600. The
// playback engine and the installers ask the same question.
#pragma once

#include "win/ddraw.h"
#include "win/types.h"

namespace norv::foundation {

// How the probe makes the DirectDraw object by class identifier (not yet initialised).
using DirectDrawByClass = HRESULT (*)(IDirectDraw** directDraw);

// One uncached probe. `windows_nt4` takes Windows NT 4's path (DirectDraw 2 built in, DirectInput
// says whether 3 was installed); every other system is probed through DirectDraw. Each level
// needs the one below it: the probe stops at the first missing export or interface with the
// version reached and S_OK; a failing DirectDraw call stops it with that call's result and the
// version reached.
HRESULT ProbeDirectXVersion(bool windows_nt4, DWORD& version, DirectDrawByClass create = nullptr);

// The process's answer, computed once from the system's version answer. `platform` is the
// system's platform id (2 on Windows NT).
HRESULT GetDirectXVersion(DWORD& version, DWORD& platform);

}  // namespace norv::foundation
