// Share modes of compound files, between the file's opens in this process and in others, and
// against the kernel's own opens of the same file (CreateFileA): the STGM_ share bits become
// the kernel's share rights.
#pragma once

#include "win/types.h"

namespace norv::platform::storage {

// Claims the rights of `mode` (STGM_* access and share bits) on fd, which must be an open file
// description of its own (the claim goes when it is closed). STG_E_SHAREVIOLATION on a conflict.
HRESULT lock_for_sharing(int fd, DWORD mode);

}  // namespace norv::platform::storage
