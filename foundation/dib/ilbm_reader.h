// Reading IFF ILBM pictures from a byte source into a Dib.
#pragma once

#include <cstdint>
#include <span>

#include "byte_io.h"
#include "foundation/dib.h"

namespace norv::foundation::dib {

// Replaces the Dib with the picture; 0 or an ILBM code (foundation/ilbm.h). On failure the Dib
// is empty.
int read_ilbm(ByteSource& source, Dib& dib);

// Decodes one ByteRun1-compressed row of out.size() bytes from `data` starting at `*offset`.
// False when the data ends first or a run would cross the row's end.
bool unpack_byterun1(std::span<const std::uint8_t> data, std::size_t* offset, std::span<std::uint8_t> out);

}  // namespace norv::foundation::dib
