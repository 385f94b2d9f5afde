// What the user is told when a show is not saved: the file it was to be, and why not, in words
// the user can act on (a name, a folder, a disk), never a bare error number.
#pragma once

#include <string>

#include "win/types.h"

namespace tellarion::app {

// The characters a file name cannot hold besides control characters; the first one in `name`,
// or '\0' when there is none.
char FirstCharacterNoNameHolds(const std::string& name);

// A name typed for the show that makes no usable path: the folder it would go to and the whole
// path's length.
std::string NameTooLongText(const std::string& typed, const std::string& folder, std::size_t path_length);

// A save of `path` that failed with `error` (a system error number); `file_read_only` tells that
// the file the save was to replace is read-only.
std::string ShowNotSavedText(const std::string& path, DWORD error, bool file_read_only);

}  // namespace tellarion::app
