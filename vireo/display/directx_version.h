#pragma once
// Which DirectX the system offers, as the engine's system check asks it: the shared probe
// (foundation/directx_version.h) for the engine's idea of the system, a failing DirectDraw call
// written to the engine's log.

#include "base/sysinfo.h"
#include "foundation/directx_version.h"

namespace vireo {

using norv::foundation::DirectDrawByClass;

// One uncached probe for a given system identity: 0 (none), 0x100, 0x200, 0x300, 0x500 or 0x600.
// The probe stops at the first missing export or interface with the version reached and 0; a
// failing DirectDraw call stops it with that result (reported) and the version reached.
HRESULT ProbeDirectXVersion(const SystemIdentity& identity, DWORD& version, DirectDrawByClass create = nullptr);

}  // namespace vireo
