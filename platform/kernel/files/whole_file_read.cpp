/*
 * Loads a file into a byte vector or a string through one template, which checks the size against
 * the limit before allocating, then reads until that size is filled.
 */
#include "norv/whole_file.h"

#include <algorithm>
#include <new>

#include "norv/owned_handle.h"
#include "win/errors.h"

namespace norv {
namespace {

template <class Bytes>
std::optional<Bytes> read_whole(const std::string& path, std::uint64_t limit, DWORD share) {
  const OwnedHandle file(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return std::nullopt;
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(file.get(), &size)) return std::nullopt;
  if (size.QuadPart < 0 || std::uint64_t(size.QuadPart) > limit) {
    SetLastError(ERROR_INVALID_DATA);
    return std::nullopt;
  }
  Bytes bytes;
  try {
    bytes.resize(static_cast<std::size_t>(size.QuadPart));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return std::nullopt;
  }
  std::size_t filled = 0;
  // An empty file skips the loop and yields an empty value, not nullopt.
  while (filled < bytes.size()) {
    // Capped at 1 GiB to fit a DWORD: 2.5 GiB takes at least three reads.
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - filled, 1u << 30));
    DWORD read = 0;
    // Cleared so that a successful read of zero bytes, as when the file has shrunk, reports
    // ERROR_READ_FAULT and not an older code.
    SetLastError(ERROR_SUCCESS);
    if (!ReadFile(file.get(), bytes.data() + filled, wanted, &read, nullptr) || read == 0) {
      if (GetLastError() == ERROR_SUCCESS) SetLastError(ERROR_READ_FAULT);
      return std::nullopt;
    }
    filled += read;
  }
  return bytes;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> read_whole_file(const std::string& path, std::uint64_t limit, DWORD share) {
  return read_whole<std::vector<std::uint8_t>>(path, limit, share);
}

std::optional<std::string> read_whole_text(const std::string& path, std::uint64_t limit, DWORD share) {
  return read_whole<std::string>(path, limit, share);
}

}  // namespace norv
