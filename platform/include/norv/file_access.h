// What the host's file modes add to the Windows file calls, for the few places that need it: a
// folder only its owner may enter, and a program that arrived as data (unpacked from a package)
// made startable by its owner. Paths are Windows path text, as everywhere in the layer.
#pragma once

#include <string>

namespace norv {

// Creates a new folder inside `parent`, named `prefix` followed by six random characters, that
// only the calling user may list, enter or write into. The name is taken atomically: an existing
// file or folder of that name is never reused. Answers the new folder's path, or an empty text
// with the last error set.
std::string create_private_folder(const std::string& parent, const std::string& prefix);

// Lets the owner of the regular file `name` start it as a program; nobody else gains anything.
// False with the last error set when the file is missing, not a regular file, or cannot be changed.
bool allow_owner_to_run(const std::string& name);
// Lets every user of the machine read and start the regular file `name` (rwxr-xr-x when its
// owner may write it, r-xr-xr-x otherwise), as a program installed for the whole machine is.
// False with the last error set when the file is missing, not a regular file, or cannot be
// changed.
bool allow_everyone_to_run(const std::string& name);
// Whether the owner of the regular file `name` may start it as a program (what a packer records
// so that the unpacker can allow it again). False for a missing file or a folder.
bool owner_may_run(const std::string& name);

}  // namespace norv
