// Small text files of the installer (Logfile.ini, Uninstall.log) read whole through the layer's
// file calls, so that share modes and path mapping hold.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace setup {

// The bytes of the file at `path`; nullopt (with the last error set) when it cannot be opened or
// read, or when it is larger than `max_bytes`.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t max_bytes);

}  // namespace setup
