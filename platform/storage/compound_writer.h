// Writes a tree as a complete version 3 compound file (512-byte sectors): stream data first,
// then the mini stream, the directory (each storage's elements as a balanced red-black tree),
// the mini FAT, the FAT and, for files past about 7 MiB, DIFAT sectors.
#pragma once

#include "storage/storage_node.h"

namespace norv::platform::storage {

// `image` supplies the bytes of streams that are still in the file being replaced (may be null
// when none are). `out` is written from offset 0 and must be empty.
HRESULT write_compound_file(const Node& root, const CompoundImage* image, ILockBytes* out);

}  // namespace norv::platform::storage
