/*
 * Reads a file in a single ReadFile call and hands failures back through *error, so callers need
 * not ask GetLastError.
 */
#include "kernel/files/whole_file.h"

#include "win/file.h"

namespace norv::platform {

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path, DWORD limit, DWORD* error) {
  *error = ERROR_SUCCESS;
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *error = GetLastError();
    return std::nullopt;
  }
  DWORD high = 0;
  DWORD size = GetFileSize(file, &high);
  std::vector<std::uint8_t> bytes;
  DWORD read = 0;
  // A nonzero high half means 4 GiB or more: a file of 4 GiB + 5 bytes has size 5 and would
  // otherwise pass the limit.
  bool ok = high == 0 && size <= limit;
  if (ok) {
    bytes.resize(size);
    ok = size == 0 || (ReadFile(file, bytes.data(), size, &read, nullptr) && read == size);
    if (!ok) *error = GetLastError() ? GetLastError() : ERROR_READ_FAULT;
  } else {
    *error = ERROR_INVALID_DATA;
  }
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

}  // namespace norv::platform
