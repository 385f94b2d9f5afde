// The layer's own settings, read from NORV_* environment variables.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace norv::settings {

// Folder of the machine's state (registry database, the Windows folder, caches). Created on
// first use. NORV_ROOT, else ~/.local/share/norv.
std::filesystem::path root();
// The folder root() names, without making it.
std::filesystem::path root_path();

// The value of NORV_<name>, or `fallback` when unset or empty.
std::string get(std::string_view name, std::string_view fallback = {});

}  // namespace norv::settings
