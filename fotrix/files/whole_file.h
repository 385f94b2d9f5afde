// Parts of small files read, and small files written whole, through the layer's file calls. A
// write goes to a temporary file beside the target that takes its place only once complete, so a
// failed save leaves any old file as it was.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fotrix {

// The file's first `count` bytes at most (a file read whole with a bound is norv::read_whole_text),
// or nothing when it cannot be opened; others may read it meanwhile.
std::optional<std::string> ReadFileStart(const std::string& path, std::size_t count);
// The last `count` bytes of the file, or nothing when it is shorter or cannot be read.
std::optional<std::string> ReadFileTail(const std::string& path, std::size_t count);
bool WriteFileReplacing(const std::string& path, std::string_view bytes);

}  // namespace fotrix
