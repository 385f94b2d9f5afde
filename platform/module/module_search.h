// Finding the file of a library from the name a program passes to LoadLibraryA.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "win/types.h"

namespace norv::platform::modules {

// The host file for a library name. A name with a folder is mapped as a Windows path; a bare
// name is looked for beside the caller, in the program folder, then in the registered
// folders. ".dll" or no extension becomes ".so"; the file name matches case-insensitively.
// Sets *error (ERROR_MOD_NOT_FOUND, or the path mapping's code) on failure.
std::optional<std::filesystem::path> find_library_file(std::string_view name, const void* caller_address,
                                                       DWORD* error);

// The folder of the running program.
std::filesystem::path program_folder();

// The folder of the layer's own library, where the system's programs (regsvr32, ...) lie too.
std::filesystem::path layer_folder();

}  // namespace norv::platform::modules
