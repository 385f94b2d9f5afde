/*
 * Reads a file with a single call into a string sized from the file's length, and returns it only
 * when every byte arrived.
 */
#include "common/whole_file.h"

#include "win/errors.h"
#include "win/file.h"

namespace setup {

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t max_bytes) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::optional<std::string> text;
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file, &size) && size.QuadPart >= 0 && std::uint64_t(size.QuadPart) <= max_bytes) {
    std::string bytes(std::size_t(size.QuadPart), '\0');
    DWORD got = 0;
    // An empty file gives an empty string without any read, which callers can tell apart from
    // nullopt.
    if (bytes.empty() || (ReadFile(file, bytes.data(), DWORD(bytes.size()), &got, nullptr) && got == bytes.size()))
      text = std::move(bytes);
  } else {
    SetLastError(ERROR_INVALID_DATA);
  }
  CloseHandle(file);
  return text;
}

}  // namespace setup
