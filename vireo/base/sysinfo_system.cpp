// Operating system and processor sections of the system-information report.
#include <cstring>

#include "base/diagnostics.h"
#include "base/sysinfo.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

constexpr const char* kModule = "SysInfo";
constexpr const char* kNeedsWindows =
    "Error: = The Vireo dll requires Windows NT 4.0 and above, or Windows 95 and above.\n";

void LogWindows9x(const OSVERSIONINFOA& version, SystemIdentity& identity) {
  identity.isWindowsNT = 0;
  // The saved code is coarser than the printed name: minor versions 1 and 10 both give 98.
  // ReadSavedAnalysisFrom compares this code, so changing the mapping makes existing files fail to
  // load.
  identity.osCode = version.dwMinorVersion == 0 ? 95 : 98;
  Print("   Operating_System = ");
  switch (version.dwMinorVersion) {
    case 0: Print("Windows 95 - "); break;
    case 1: Print("Pre-release Windows 98? - "); break;
    case 10: Print("Windows 98 - "); break;
    default: Print("Windows 98+ ? (minorVersion = %d) - ", static_cast<int>(version.dwMinorVersion)); break;
  }
  Print("version %d.%d - ", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion));
  // Windows 95/98 repeat the major and minor version in the high word of the build number:
  // 0x040A07CE prints as build 4.10.1998.
  const DWORD build = version.dwBuildNumber;
  // The low word also picks the OSR2 wording: 950 prints "pre" and 1111 prints "at least".
  const int low = static_cast<int>(build & 0xFFFF);
  Print("build %d.%d.%d (%s OSR2)", static_cast<int>(build >> 24), static_cast<int>((build >> 16) & 0xFF), low,
        low < 1000 ? "pre" : "at least");
  Print(" %s\n", version.szCSDVersion);
}

}  // namespace

// On Windows NT the identity is filled before the version is judged, so it is set even when the
// system is refused. The Win32s and unknown branches leave it as the caller passed it.
HRESULT LogOperatingSystem(const OSVERSIONINFOA& version, SystemIdentity& identity) {
  switch (version.dwPlatformId) {
    case VER_PLATFORM_WIN32_WINDOWS:
      LogWindows9x(version, identity);
      return S_OK;
    case VER_PLATFORM_WIN32_NT:
      identity.isWindowsNT = 1;
      identity.osCode = version.dwMajorVersion;
      Print("   Operating_System = Windows NT - ");
      Print("version %d.%d - ", static_cast<int>(version.dwMajorVersion), static_cast<int>(version.dwMinorVersion));
      Print("build %d", static_cast<int>(version.dwBuildNumber));
      Print(" %s\n", version.szCSDVersion);
      // Windows NT 3.51 has major version 3 and is refused here, after its version has been
      // logged.
      if (version.dwMajorVersion < 4) {
        Print("%s", kNeedsWindows);
        return Report(VIREO_E_UNSUPPORTED_WINDOWS, kModule, __LINE__);
      }
      return S_OK;
    case VER_PLATFORM_WIN32s:
      Print("%s", kNeedsWindows);
      return Report(VIREO_E_UNSUPPORTED_WINDOWS, kModule, __LINE__);
    default:
      Print("Error: = Unknown OS Platform! The Vireo dll requires Windows NT 4.0 and above, or Windows 95 and "
            "above.\n");
      return Report(VIREO_E_UNSUPPORTED_WINDOWS, kModule, __LINE__);
  }
}

HRESULT CheckOperatingSystem(SystemIdentity& identity) {
  OSVERSIONINFOA version{};
  // GetVersionExA recognises the structure by this size and fails when it is not set before the
  // call.
  version.dwOSVersionInfoSize = sizeof version;
  if (!GetVersionExA(&version)) return Report(HRESULT_FROM_WIN32(GetLastError()), kModule, __LINE__);
  return LogOperatingSystem(version, identity);
}

HRESULT LogProcessor(const SYSTEM_INFO& system) {
  // Windows on x86 reports 586 for later processors as well, so the test admits them; a 486 passes
  // with a note in the log.
  if (system.dwProcessorType != 586 && system.dwProcessorType != 486) {
    Print("Processor Type = %d\n", static_cast<int>(system.dwProcessorType));
    Print("Error: = The machine does not have the required Pentium CPU\n");
    return Report(VIREO_E_NO_PENTIUM, kModule, __LINE__);
  }
  if (system.dwProcessorType == 486) Print("Windows identifies the processor as an Intel 486\n");
  Print("   Number_of_CPUs    = %d\n\n", static_cast<int>(system.dwNumberOfProcessors));
  return S_OK;
}

HRESULT CheckProcessor() {
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  return LogProcessor(system);
}

}  // namespace vireo
