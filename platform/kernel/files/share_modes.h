// Share modes between every open of a file on the machine, in this process or another.
//
// Each open that reads, writes or deletes holds open-file-description locks on marker bytes far
// beyond any real file data: one byte per right it has and one per right it denies others.
// An open conflicts when another holds the "denies" byte of a right it wants, or the "has" byte
// of a right it does not share. An open that shares nothing holds all the bytes with one write
// lock instead, where its descriptor allows. The locks go away with the open's descriptor, also when a
// process dies.
#pragma once

#include <filesystem>

namespace norv::platform {

enum ShareRight : unsigned { kShareRead = 1, kShareWrite = 2, kShareDelete = 4 };

// Opens a descriptor that carries an open's markers for the file behind `fd` (-1 when the file
// cannot be opened for that; sharing is then not enforced for this open).
int open_share_descriptor(int fd);

// Places the markers of an open with rights `access` that shares `share`, then checks the
// others. False on a conflict (the caller closes the descriptor). `writable` says the descriptor
// is open for writing, so that an open sharing nothing can take one write lock for all of it.
bool claim_share(int share_fd, unsigned access, unsigned share, bool writable = false);

// True when some open of the file at `host_path` does not share `access` with others (for
// deleting or renaming a file, or copying from it).
bool access_denied_by_others(const std::filesystem::path& host_path, unsigned access);

}  // namespace norv::platform
