// The desktop's trash in the freedesktop layout: $XDG_DATA_HOME/Trash/files holds the items,
// Trash/info/NAME.trashinfo says where each came from and when it was deleted.
#pragma once

#include <filesystem>

#include "win/types.h"

namespace norv::platform {

std::filesystem::path trash_folder();

// Moves a file or folder (absolute host path) into the trash under a free name. On failure
// nothing is left in the trash and the Win32 error code is returned; ERROR_SUCCESS otherwise.
DWORD move_to_trash(const std::filesystem::path& item);

}  // namespace norv::platform
