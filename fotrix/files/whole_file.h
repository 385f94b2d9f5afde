// Small files read and written whole through the layer's file calls. A write goes to a temporary
// file beside the target that takes its place only once complete, so a failed save leaves any old
// file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fotrix {

// The file's first `limit` + 1 bytes at most (so that a caller can tell a file past its limit),
// or nothing when it cannot be opened. `share_read` lets others read it meanwhile.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t limit, bool share_read = false);
// The last `count` bytes of the file, or nothing when it is shorter or cannot be read.
std::optional<std::string> ReadFileTail(const std::string& path, std::size_t count);
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace fotrix
