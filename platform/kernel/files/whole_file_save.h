// A whole file saved at a Windows path by the layer's own objects (a shell link): written under a
// hidden temporary name beside it and renamed into its place, so that a reader never sees half of
// it. The host's calls are made directly: a save through GetTempFileNameA, CreateFileA and
// MoveFileExA looks the same names up again at every step, and places and checks share markers
// on a temporary file that nobody else can know of. What the rename promises is kept: a file in
// the way is replaced only where MoveFileExA with MOVEFILE_REPLACE_EXISTING would replace it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "win/types.h"

namespace norv::platform {

// ERROR_SUCCESS, or the Win32 code of why the file at `windows_path` is as it was: the path's
// (as a mapping or a new file there gives it), ERROR_ACCESS_DENIED on a CD-ROM drive or for a
// read-only file in the way or one open by someone who does not share deleting,
// ERROR_ALREADY_EXISTS for a folder in the way, a writing error (ERROR_DISK_FULL ...).
DWORD save_whole_file(std::string_view windows_path, std::span<const std::uint8_t> bytes);

}  // namespace norv::platform
