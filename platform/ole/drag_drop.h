// The drop targets registered on windows, and data objects for dropped files.
#pragma once

#include <string>
#include <vector>

#include "win/ole.h"
#include "win/user.h"

namespace norv::platform::ole {

// The registered target of the window at a screen point or of its nearest ancestor that has
// one (AddRef'ed), or null.
IDropTarget* target_at(POINT screen, HWND* window);

// A data object offering the files (Windows paths) as CF_HDROP. Null when a path is empty or
// MAX_PATH characters or longer.
IDataObject* make_file_data(const std::vector<std::string>& windows_paths);

// Names the files of a data object made by make_file_data: a drag from the desktop learns them
// only at the drop. False (nothing changed) for a path make_file_data would refuse.
bool set_file_data_paths(IDataObject* data, const std::vector<std::string>& windows_paths);

}  // namespace norv::platform::ole
