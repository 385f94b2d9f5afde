/*
 * Runs the shared DirectX probe, treating a Windows NT identity with osCode below 5 as NT 4, and
 * reports its result.
 */
#include "display/directx_version.h"

#include "base/diagnostics.h"

namespace vireo {

HRESULT ProbeDirectXVersion(const SystemIdentity& identity, DWORD& version, DirectDrawByClass create) {
  const bool windowsNT4 = identity.isWindowsNT && identity.osCode < 5;
  return Report(norv::foundation::ProbeDirectXVersion(windowsNT4, version, create), "Helpers", __LINE__);
}

}  // namespace vireo
