// The message-table resource of a module: blocks of consecutive message ids, each entry a text in
// the module's code page or in UTF-16.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "win/types.h"

namespace norv::platform {

// The resource type of message tables; a module's table is the resource named 1.
inline constexpr WORD kMessageTableType = 11;

// The text of `message_id` in a message-table resource (UTF-16 entries as UTF-8), up to its first
// NUL; nullopt when the table has no such id or the bytes around it are damaged.
std::optional<std::string> find_message_text(std::span<const std::uint8_t> table, DWORD message_id);

}  // namespace norv::platform
