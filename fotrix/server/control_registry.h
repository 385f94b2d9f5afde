// The control's own values under its root key (HKEY_LOCAL_MACHINE unless said): where it is
// installed, which panel file it shows, and plain numbers of its subkeys. Every failure gives the
// default.
#pragma once

#include <optional>
#include <string>

#include "win/types.h"

namespace fotrix {

inline constexpr char kRootKey[] = "Software\\Norv\\FotrixVideoSnapshot";
inline constexpr char kAcquireOptionsKey[] = "Software\\Norv\\FotrixVideoSnapshot\\AcquireOptions";
inline constexpr char kProcessOptionsKey[] = "Software\\Norv\\FotrixVideoSnapshot\\ProcessOptions";
inline constexpr char kImageFormatSettingsKey[] = "Software\\Norv\\FotrixVideoSnapshot\\ImageFormatSettings";
// The panel's base name when the registry names none (and when own string 33 is missing).
inline constexpr char kDefaultPanelName[] = "Fotrix";

// The "Path" value with a backslash at its end; empty when absent.
std::string InstallPath();
// The "Panel" value (up to 256 bytes), or own string 33.
std::string PanelName();
// InstallPath + "Panels\" + name + ".pnl".
std::string PanelFilePath();
std::string DefaultPanelFilePath();
void SetPanelName(const std::string& name);
// root + "\" + subkey's REG_DWORD `value`, or `default_value`.
DWORD ReadRootDword(const char* subkey, const char* value, DWORD default_value);

// A REG_SZ value of `key` (HKEY_LOCAL_MACHINE) read into a buffer of `capacity` bytes: absent,
// not text, or longer than the buffer gives nothing.
std::optional<std::string> ReadText(const char* key, const char* value, DWORD capacity);
std::optional<DWORD> ReadDword(HKEY key, const char* value);

// The control library's own string `id` (its module's string table); empty when missing.
std::string OwnString(UINT id);

}  // namespace fotrix
