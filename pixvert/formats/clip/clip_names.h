// Clip and file names between the narrow (UTF-8) strings of clip files and the wide names of the
// device and the storage calls.
#pragma once

#include <optional>
#include <string>

namespace pixvert {

// Nothing for text that is not valid UTF-8 (or UTF-16).
std::optional<std::u16string> to_wide(const std::string& text);
std::optional<std::string> to_narrow(const char16_t* text);

}  // namespace pixvert
