// Windows path text to host paths. Windows paths are kept as text everywhere (they are stored
// in shows, logs and the registry); only the kernel turns them into host paths at the point of
// a system call.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "win/types.h"

namespace norv::platform {

// The host path for a Windows path ("C:\Shows\a.shw", "\Shows\a.shw", "Shows/a.shw", or a
// host path). Returns nullopt and sets *error (a Win32 code) when the path cannot be mapped.
std::optional<std::filesystem::path> to_host_path(std::string_view windows_path, DWORD* error);

}  // namespace norv::platform
