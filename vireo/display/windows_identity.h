#pragma once
// Which Windows the engine believes it runs on. The layer always answers Windows NT; the paths
// kept for Windows 95/98 (the display-registry stash, palette port writes) are reached only when
// a test stands in another identity.

#include <optional>

#include "base/sysinfo.h"

namespace vireo {

// From the system's version answer (cached), or the identity a test stood in.
SystemIdentity WindowsIdentity();
bool OnWindowsNT();
// Null goes back to the system's answer.
void SetWindowsIdentityForTesting(std::optional<SystemIdentity> identity);

}  // namespace vireo
