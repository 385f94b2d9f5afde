// Share modes of compound files between opens, in this process and across processes. Each open
// file description takes shared byte-range locks, far beyond any real file size, that say what it
// does (reads, writes) and what it refuses to others (deny read, deny write); a new open is
// refused when its access meets another's denial or its denial meets another's access.
#pragma once

#include "win/types.h"

namespace norv::platform::storage {

// Takes the locks for `mode` (STGM_* access and share bits) on fd, which must be a file
// description of its own (the locks go when it is closed). STG_E_SHAREVIOLATION on a conflict.
HRESULT lock_for_sharing(int fd, DWORD mode);

}  // namespace norv::platform::storage
