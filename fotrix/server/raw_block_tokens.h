// The raw blocks the control hands to scripts: a script gets a 32-bit token, never an address,
// and only tokens of blocks the control handed out (and not yet freed) are taken back. The table
// is one for the process, so that a block got from one control may be freed through another.
#pragma once

#include <cstdint>

#include "win/types.h"

namespace fotrix {

// Adds `block` (now owned by the table's holder, the script) and gives its token (never 0).
std::uint32_t AddRawBlockToken(HGLOBAL block);
// The block of `token`, or null for 0 and for tokens the table does not hold.
HGLOBAL RawBlockOfToken(std::uint32_t token);
// Frees the block of `token`; FALSE for 0 and for tokens the table does not hold.
BOOL FreeRawBlockToken(std::uint32_t token);

}  // namespace fotrix
