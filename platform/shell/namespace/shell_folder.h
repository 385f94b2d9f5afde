// The namespace's folder objects (IShellFolder) and their item enumerators (IEnumIDList).
#pragma once

#include "shell/namespace/locations.h"
#include "win/shlobj.h"

namespace norv::shell {

// A new folder object over `location`, with one reference; null when out of memory.
IShellFolder* new_shell_folder(Location location);
// The process's one desktop folder, with a reference added for the caller.
IShellFolder* desktop_folder();

}  // namespace norv::shell
