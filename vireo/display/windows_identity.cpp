#include "display/windows_identity.h"

#include <mutex>

#include "win/sysinfo.h"

namespace vireo {
namespace {

struct Known {
  std::mutex lock;
  std::optional<SystemIdentity> standIn;
  std::optional<SystemIdentity> system;
};

Known& State() {
  static Known known;
  return known;
}

SystemIdentity AskSystem() {
  OSVERSIONINFOA version{};
  version.dwOSVersionInfoSize = sizeof version;
  SystemIdentity identity;
  // A failed query returns the default identity, which is then cached like a real answer.
  if (!GetVersionExA(&version)) return identity;
  identity.isWindowsNT = version.dwPlatformId == VER_PLATFORM_WIN32_NT ? 1 : 0;
  // Windows 98 answers minor version 10 and Windows 95 answers 0; NT keeps its major version.
  identity.osCode = identity.isWindowsNT ? version.dwMajorVersion : (version.dwMinorVersion >= 10 ? 98 : 95);
  return identity;
}

}  // namespace

SystemIdentity WindowsIdentity() {
  Known& known = State();
  std::lock_guard guard(known.lock);
  if (known.standIn) return *known.standIn;
  if (!known.system) known.system = AskSystem();
  return *known.system;
}

bool OnWindowsNT() { return WindowsIdentity().isWindowsNT != 0; }

void SetWindowsIdentityForTesting(std::optional<SystemIdentity> identity) {
  std::lock_guard guard(State().lock);
  State().standIn = identity;
}

}  // namespace vireo
