// File URIs as the desktop exchanges them (drag and drop, the desktop portal).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norv::platform {

// "file:///a%20b/c": every byte outside the unreserved characters and "/" is percent-encoded.
std::string file_uri(const std::filesystem::path& host_path);

// The local files of a text/uri-list ("file:" URIs, with or without a host; comments and other
// schemes skipped), percent-decoded.
std::vector<std::filesystem::path> host_paths_of_uri_list(std::string_view uri_list);

}  // namespace norv::platform
