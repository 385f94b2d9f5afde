// The shell-link (.lnk) binary format: a 76-byte header, an optional item list (skipped), the
// link information with the target's local path, the counted strings (description, relative
// path, working folder, arguments, icon location) and extra data blocks (skipped).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace norv::platform {

struct ShellLinkFields {
  std::string local_path;  // Windows path text of the target
  std::string description;
  std::string relative_path;
  std::string working_folder;
  std::string arguments;
  std::string icon_path;
  std::int32_t icon_index = 0;
  std::uint32_t show_command = 1;  // SW_SHOWNORMAL
  std::uint16_t hot_key = 0;
  std::uint32_t file_attributes = 0;
  std::uint64_t creation_time = 0, access_time = 0, write_time = 0;  // FILETIME values
  std::uint32_t file_size = 0;
};

// The fields of a link file, or nullopt when the bytes are not one (wrong header, a structure
// running past the end of the data). Texts are UTF-8.
std::optional<ShellLinkFields> parse_shell_link(std::span<const std::uint8_t> bytes);

// A link file with the given fields: Unicode strings, the local path in the link information
// (with its Unicode form when it is not plain ASCII), no item list. Strings longer than the
// format's 16-bit counts allow are cut there.
std::vector<std::uint8_t> write_shell_link(const ShellLinkFields& fields);

// The fields of the link file at a Windows path; nullopt with *error set when the file cannot
// be read, nullopt with ERROR_SUCCESS when it is not a link.
std::optional<ShellLinkFields> read_shell_link_file(const std::string& path, std::uint32_t* error);

}  // namespace norv::platform
