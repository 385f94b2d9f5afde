/*
 * Holds a page's bytes in memory and hands them out from a movable position. Assign and ReadFile
 * both get room from Reserve, then set the size and go back to the start. The buffer is larger
 * than the data, so reads are bounded by size_, not by the buffer's length.
 */
#include "page/page_stream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "win/errors.h"
#include "win/file.h"
#include "win/kernel.h"

namespace help {

HRESULT CPageStream::Reserve(std::uint32_t size) {
  if (size == 0) return E_FAIL;
  // A buffer that is kept also keeps its data, size and position; a new one starts with none.
  if (size < buffer_.size()) return S_OK;
  std::vector<std::uint8_t> fresh;
  try {
    // Built apart from buffer_, so a failed allocation leaves the old data in place.
    fresh.assign(static_cast<std::size_t>(size) + growth_, 0);
  } catch (const std::bad_alloc&) {
    return E_FAIL;
  }
  buffer_ = std::move(fresh);
  size_ = 0;
  position_ = 0;
  return S_OK;
}

HRESULT CPageStream::Assign(std::span<const std::uint8_t> bytes) {
  // Empty input fails in Reserve, and the earlier data stays.
  const HRESULT reserved = Reserve(static_cast<std::uint32_t>(bytes.size()));
  if (FAILED(reserved)) return reserved;
  std::copy(bytes.begin(), bytes.end(), buffer_.begin());
  size_ = static_cast<std::uint32_t>(bytes.size());
  position_ = 0;
  return S_OK;
}

void CPageStream::Read(std::uint8_t* destination, std::uint32_t length, std::uint32_t* count) const {
  const std::uint32_t available = position_ < size_ ? size_ - position_ : 0;
  const std::uint32_t taken = std::min(length, available);
  if (taken > 0) std::memcpy(destination, buffer_.data() + position_, taken);
  if (count != nullptr) *count = taken;
}

int CPageStream::GetByte() {
  if (position_ >= size_) {
    // Moves on all the same, so that an UngetByte after the end stays past it.
    ++position_;
    return kEnd;
  }
  return buffer_[position_++];
}

void CPageStream::UngetByte() {
  if (position_ > 0) --position_;
}

HRESULT CPageStream::Seek(std::uint32_t position) {
  if (position > size_) return E_FAIL;
  position_ = position;
  return S_OK;
}

HRESULT CPageFileStream::ReadFile(const std::string& path) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return E_FAIL;
  DWORD high = 0;
  const DWORD size = GetFileSize(file, &high);
  HRESULT result = E_FAIL;
  // A nonzero high part means 4 GB or more, whatever the low part says.
  if (size != INVALID_FILE_SIZE && high == 0 && size > 0 && size <= kLargestPage) result = Reserve(size);
  if (SUCCEEDED(result)) {
    DWORD read = 0;
    // A short read counts as a failure; size_ is set after the whole file has arrived.
    if (::ReadFile(file, buffer_.data(), size, &read, nullptr) && read == size) {
      size_ = size;
      position_ = 0;
    } else {
      result = E_FAIL;
    }
  }
  CloseHandle(file);
  return result;
}

}  // namespace help
