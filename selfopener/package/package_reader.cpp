#include "package/package_reader.h"

#include <algorithm>

namespace selfopener {

PackageReader::PackageReader(HANDLE package, std::int64_t data_end) : package_(package), data_end_(data_end) {}

std::span<const std::uint8_t> PackageReader::bytes_at(std::int64_t position, std::size_t most) {
  if (position >= buffer_start_ && position < buffer_start_ + std::int64_t(buffered_)) {
    const std::size_t at = static_cast<std::size_t>(position - buffer_start_);
    return {buffer_.get() + at, std::min(most, buffered_ - at)};
  }
  buffered_ = 0;
  if (position < 0 || position >= data_end_ || most == 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return {};
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(kReadBytes, data_end_ - position));
  // A package smaller than one read gets a buffer of its size; the buffer is not zero-filled,
  // since only what a read wrote is ever handed out.
  if (buffer_size_ < want) {
    buffer_ = std::make_unique_for_overwrite<std::uint8_t[]>(want);
    buffer_size_ = want;
  }
  if (file_position_ != position) {
    LARGE_INTEGER to{};
    to.QuadPart = position;
    file_position_ = -1;
    if (!SetFilePointerEx(package_, to, nullptr, FILE_BEGIN)) return {};
  }
  DWORD got = 0;
  if (!ReadFile(package_, buffer_.get(), static_cast<DWORD>(want), &got, nullptr)) {
    file_position_ = -1;
    return {};
  }
  file_position_ = position + got;
  if (got == 0) {
    SetLastError(ERROR_HANDLE_EOF);
    return {};
  }
  buffer_start_ = position;
  buffered_ = got;
  return {buffer_.get(), std::min<std::size_t>(most, got)};
}

}  // namespace selfopener
