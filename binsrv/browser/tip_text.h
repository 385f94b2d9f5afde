// The browser's own info tip for an item: its name in quotes when it shows its own picon without
// a caption, then its size and, for drives, the free space.
#pragma once

#include <string>

#include "binsrv/namespace_node.h"

namespace binsrv {

// The fields the tip asks a node for (of those it supports).
inline constexpr DWORD kTipFields = BIN_INFO_NAME | BIN_INFO_TOTAL_BYTES | BIN_INFO_SIZE | BIN_INFO_FREE_BYTES;

// `info` holds the answered fields in its mask; `quoteName` for an item with the underscore mark.
std::string tip_text(const BinItemInfo& info, bool quoteName);

}  // namespace binsrv
