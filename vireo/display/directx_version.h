#pragma once
// Which DirectX the system offers, probed through the exports and interfaces of its libraries:
// 0 (none), 0x100, 0x200, 0x300, 0x500 or 0x600.

#include "base/sysinfo.h"
#include "vireo/directx_version.h"
#include "win/ddraw.h"

namespace vireo {

// How the probe makes the DirectDraw object by class identifier (not yet initialised).
using DirectDrawByClass = HRESULT (*)(IDirectDraw** directDraw);

// One uncached probe for a given system identity. Each level needs the one below it: the probe
// stops at the first missing export or interface with the version reached and 0; a failing
// DirectDraw call stops it with that result (reported) and the version reached.
HRESULT ProbeDirectXVersion(const SystemIdentity& identity, DWORD& version, DirectDrawByClass create = nullptr);

}  // namespace vireo
