// Why no translator took a file, found by pixconv itself once every probe has refused it: the
// file cannot be read at all, or it is of a kind the suite reads but with a feature that no
// translator takes ("TIFF with LZW compression", "tiled TIFF", "CMYK JPEG").
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace pixconv {

// "no such file", "permission denied", "a folder, not a file", "the file is empty", or empty
// when the file can be read.
std::string unreadable_reason(const std::filesystem::path& file);

// The kind and the feature that is not supported, read from the file's bytes; empty when the
// bytes name nothing pixconv knows to be unsupported.
std::string unsupported_feature(std::span<const std::uint8_t> bytes);

// The reason for `file` as pixconv says it: why it cannot be read, or "<feature> is not
// supported"; empty when neither is found.
std::string refusal_reason(const std::filesystem::path& file);

}  // namespace pixconv
