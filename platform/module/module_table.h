// The process's module table: every library loaded through LoadLibraryA (with its load count)
// and every built-in module in use. HMODULE values are the dynamic loader's handles for
// libraries (so the same library always has the same handle) and the built-in records'
// addresses for built-in modules.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "win/types.h"

namespace norv::platform::modules {

// Loads (or counts one more reference to) the module for a resolved host file or a built-in
// name. Sets the last error and returns null on failure.
HMODULE load_module(std::string_view windows_name, const void* caller_address);
bool free_module(HMODULE module);

// The running program's own module (GetModuleHandleA(NULL)).
HMODULE program_module();
// The module's host file (the program's for null); nullopt for a built-in or unknown handle.
std::optional<std::filesystem::path> module_host_path(HMODULE module);
// The module's Windows path ("C:\...\pixvert2.so"); nullopt for an unknown handle.
std::optional<std::string> module_windows_path(HMODULE module);
// The dynamic loader's handle (dlopen), null for built-in or unknown modules.
void* module_loader_handle(HMODULE module);
FARPROC module_export(HMODULE module, std::string_view name);
// A loaded module by file name ("pixvert2.dll", "pixvert2.so", "pixvert2"), or null.
HMODULE find_loaded_module(std::string_view name);

// The Windows path text for a host path (see kernel/files/path_map.h).
std::string windows_path_of(const std::filesystem::path& host_path);

}  // namespace norv::platform::modules
