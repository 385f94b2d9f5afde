// Reading a small file whole through the layer's file calls (so share modes hold).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/types.h"

namespace norv::platform {

// The bytes of the file at the Windows path; nullopt with *error set when it cannot be opened
// or read (the open's code), or when it is larger than `limit` (ERROR_INVALID_DATA).
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path, DWORD limit, DWORD* error);

}  // namespace norv::platform
