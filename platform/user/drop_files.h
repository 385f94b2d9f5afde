// Files dropped from the desktop become WM_DROPFILES for the window under the drop that accepts
// files (WS_EX_ACCEPTFILES, or the nearest ancestor that does).
#pragma once

#include <string>
#include <vector>

#include "win/types.h"

namespace norv::platform::user {

// `host_paths` are the dropped files as the desktop names them; `screen` is the drop position.
// Returns false when no window there accepts files.
bool deliver_dropped_files(HWND hint, POINT screen, const std::vector<std::string>& host_paths);

}  // namespace norv::platform::user
