// Names of package entries and typed show names: which may become a path under the unpack
// folder. A package is outside input; nothing in it may name a place outside that folder.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace selfopener {

// Names of 260 characters or more make no Windows path; they are refused, never cut.
inline constexpr std::size_t kLongestPath = 259;

// The entry name as a relative path with "\" between its parts, or nothing when it is unsafe:
// empty, too long, a drive, a stream or device name, "." or "..", a control byte, a character
// no file name may hold, a part ending in a dot or space, or an empty part. One leading
// separator is allowed (the packager writes it); "/" separates as "\" does.
std::optional<std::string> CheckEntryName(std::string_view name);

// True when `name` can be one folder or file name on its own (a show name).
bool IsSafeSingleName(std::string_view name);

// Names are compared as Windows compares them.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace selfopener
