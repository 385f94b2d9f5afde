// Reading a file whole, with a bound on its size, through the layer's file calls (so that share
// modes hold): for the small files a program reads in one piece (settings, lists, logs).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "win/file.h"

namespace norv {

// The bytes of the file at the Windows path `path`, opened for reading with `share`. Nothing,
// with the last error set, when it cannot be opened (the open's code), when it holds more than
// `limit` bytes (ERROR_INVALID_DATA; nothing of it is read), or when fewer bytes than its size can
// be read (the read's code, else ERROR_READ_FAULT; ERROR_NOT_ENOUGH_MEMORY when there is no room
// for it).
std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path, std::uint64_t limit,
                                                         DWORD share = FILE_SHARE_READ);
// The same as text.
std::optional<std::string> read_whole_text(const std::string& path, std::uint64_t limit,
                                           DWORD share = FILE_SHARE_READ);

}  // namespace norv
