// File types: a name's extension and the names the registry (or the system) gives its type.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace norv::shell {

std::string lowercase(std::string_view text);
// The extension of a path's name, lower case, with its dot; empty when there is none.
std::string extension_of(std::string_view path);
// The default value of a key under HKEY_CLASSES_ROOT, when it is set and not empty.
std::optional<std::string> class_text(const std::string& key);
// The type name of a file or folder (see SHGetFileInfoA's SHGFI_TYPENAME).
std::string type_name(std::string_view name, bool folder);

}  // namespace norv::shell
