// Text values under HKEY_LOCAL_MACHINE that the install components set and delete.
#pragma once

#include <optional>
#include <string>

namespace setup {

inline constexpr char kSuiteKey[] = "Software\\Norv\\Wexlo";
inline constexpr char kCaptureKey[] = "Software\\Norv\\FotrixVideoSnapshot";
inline constexpr char kBrowserKey[] = "Software\\Norv\\BinRoamer";
inline constexpr char kPlayerUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tellarion Player";

// Creates the key when missing; errors are the caller's to ignore.
bool SetMachineText(const char* key, const char* name, const std::string& value);
void DeleteMachineValue(const char* key, const char* name);
std::optional<std::string> MachineText(const char* key, const char* name);

}  // namespace setup
