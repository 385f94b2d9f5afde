#pragma once
// The system-information report ("SysInfo") that heads the engine's analysis log: operating
// system, processor, file versions, display and sound devices and drivers. Each operation logs
// its section through Print and returns an HRESULT. The operations that take the layer's answer
// as an argument are the ones the others call after asking the layer.

#include <cstdint>
#include <string>

#include "base/cpu_id.h"
#include "win/ddraw.h"
#include "win/dsound.h"
#include "win/sysinfo.h"

namespace vireo {

// The two words the saved analysis keeps about the system it was measured on.
struct SystemIdentity {
  std::uint32_t isWindowsNT = 0;  // 1 on Windows NT, 0 on Windows 95/98
  std::uint32_t osCode = 0;       // 95 or 98 on Windows 95/98, the major version on Windows NT
};

inline constexpr HRESULT kTypeCantLoadLibrary = static_cast<HRESULT>(0x80029C4Au);  // TYPE_E_CANTLOADLIBRARY

HRESULT CheckOperatingSystem(SystemIdentity& identity);
HRESULT LogOperatingSystem(const OSVERSIONINFOA& version, SystemIdentity& identity);

HRESULT CheckProcessor();
HRESULT LogProcessor(const SYSTEM_INFO& system);

HRESULT CpuInformation();
void LogCpuInformation(const CpuIdRecord& cpu);

// The version report of one file; the prefix goes before every label ("DDI_", "SDI_" or "").
HRESULT ReportFileVersion(const std::string& path, const char* prefix);
// A driver file in the Windows folder, or in its "System" subfolder.
HRESULT ReportDriverFileVersion(const std::string& fileName, bool inSystemFolder, const char* prefix);
// "major.minor.build[.revision]" of a file found on the search path; false and empty when the
// file or its version is missing.
bool FileVersionText(const char* name, const char* extension, std::string& text);
std::string FormatFileVersion(std::uint32_t mostSignificant, std::uint32_t leastSignificant);

HRESULT LogDirectDrawDevices();
HRESULT LogDirectDrawDevices(decltype(&DirectDrawEnumerateA) enumerate);
HRESULT LogDirectSoundDevices();
HRESULT LogDirectSoundDevices(decltype(&DirectSoundEnumerateA) enumerate);

HRESULT LogDisplayDeviceInformation(bool isWindowsNT);
HRESULT LogSoundDeviceInformation(bool isWindowsNT);

// The suite's build number from its installation key, 0 when it is not installed.
std::uint32_t SuiteBuildNumber();

}  // namespace vireo
