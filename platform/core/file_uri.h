// File URIs as the desktop exchanges them (drag and drop, the desktop portal).
#pragma once

#include <filesystem>
#include <string>

namespace norv::platform {

// "file:///a%20b/c": every byte outside the unreserved characters and "/" is percent-encoded.
std::string file_uri(const std::filesystem::path& host_path);

}  // namespace norv::platform
