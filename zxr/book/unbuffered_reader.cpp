/*
 * Serves byte-granular reads from a file that the system will only read in whole units. Opening
 * fixes the unit, the file size and a one-unit buffer; seeking then only moves the caller's
 * position, and the next read reconciles that with the system's file pointer. The buffer is reused
 * when the wanted unit is already in it, so small consecutive reads cost one system read per unit.
 */
#include "unbuffered_reader.h"

#include <algorithm>
#include <cstring>

#include "win/file.h"
#include "win/errors.h"
#include "win/kernel.h"
#include "win/memory.h"

namespace zxr {

std::unique_ptr<UnbufferedReader> UnbufferedReader::open(const char* path) {
  if (path == nullptr) return nullptr;
  std::unique_ptr<UnbufferedReader> r(new UnbufferedReader());
  r->handle_.reset(CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_NO_BUFFERING | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
  if (!r->handle_.valid()) return nullptr;
  // The unit comes from the file's own volume: unbuffered reads must be whole sectors of the
  // device that holds the file, whatever the current directory's drive is.
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
  if (!GetDiskFreeSpaceA(path, &sectorsPerCluster, &bytesPerSector, &freeClusters, &totalClusters)) return nullptr;
  const std::uint64_t unit = std::uint64_t{sectorsPerCluster} * bytesPerSector;
  if (unit == 0 || unit > (1u << 24)) return nullptr;
  r->unit_ = static_cast<std::uint32_t>(unit);
  LONG high = 0;
  // INVALID_SET_FILE_POINTER can also be the low half of a real size, so only the error code tells
  // failure apart, and it has to be cleared first.
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(r->handle_.get(), 0, &high, FILE_END);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return nullptr;
  r->size_ = (static_cast<std::int64_t>(high) << 32) | low;
  if (SetFilePointer(r->handle_.get(), 0, nullptr, FILE_BEGIN) != 0) return nullptr;
  // VirtualAlloc returns page-aligned memory, which suits the buffer alignment that unbuffered
  // reads ask for.
  r->buffer_ = static_cast<std::uint8_t*>(VirtualAlloc(nullptr, r->unit_, MEM_COMMIT, PAGE_READWRITE));
  if (r->buffer_ == nullptr) return nullptr;
  return r;
}

UnbufferedReader::~UnbufferedReader() {
  if (buffer_ != nullptr) VirtualFree(buffer_, 0, MEM_RELEASE);
}

std::int64_t UnbufferedReader::seek(std::int64_t offset, int origin) {
  switch (origin) {
    // A position before the start or past the end is accepted here; read then delivers nothing.
    case 0: position_ = offset; break;
    case 1: position_ += offset; break;
    case 2: position_ = size_ + offset; break;
    default: break;
  }
  return position_;
}

bool UnbufferedReader::position_system(std::int64_t offset) {
  LONG high = static_cast<LONG>(offset >> 32);
  SetLastError(NO_ERROR);
  const DWORD low = SetFilePointer(handle_.get(), static_cast<LONG>(offset & 0xFFFFFFFF), &high, FILE_BEGIN);
  if (low == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) return false;
  filePointer_ = (static_cast<std::int64_t>(high) << 32) | low;
  return true;
}

std::uint32_t UnbufferedReader::read(void* buffer, std::uint32_t count) {
  if (position_ < 0 || (buffer == nullptr && count > 0)) return 0;
  // With unit 4096, a first read of 10 bytes leaves filePointer_ at 4096 and position_ at 10. The
  // next read goes back to unit 0 with offsetInUnit_ 10, and the loop finds that unit in the
  // buffer.
  if (filePointer_ + offsetInUnit_ != position_) {
    // The caller moved, or the last read ended inside a unit: go back to the unit that holds
    // the position (found in the buffer when it is the one read last).
    const std::int64_t aligned = position_ - position_ % unit_;
    if (aligned != filePointer_ && !position_system(aligned)) return 0;
    offsetInUnit_ = static_cast<std::uint32_t>(position_ - aligned);
  }
  auto* out = static_cast<std::uint8_t*>(buffer);
  std::uint32_t delivered = 0;
  while (delivered < count && position_ < size_) {
    if (filePointer_ == bufferedUnit_) {
      // The unit is already buffered, so the pointer just steps over it, as ReadFile would have
      // done.
      if (!position_system(filePointer_ + unit_)) return 0;
    } else {
      DWORD got = 0;
      if (!ReadFile(handle_.get(), buffer_, unit_, &got, nullptr)) return 0;
      ++systemReads_;
      bufferedUnit_ = filePointer_;
      filePointer_ += unit_;
    }
    // The last unit may be partly filled: a 5000-byte file has 904 valid bytes in the unit at
    // 4096.
    const std::int64_t inUnit = std::min<std::int64_t>(unit_, size_ - bufferedUnit_);
    const auto take = static_cast<std::uint32_t>(
        std::min<std::int64_t>(count - delivered, inUnit - static_cast<std::int64_t>(offsetInUnit_)));
    std::memcpy(out + delivered, buffer_ + offsetInUnit_, take);
    delivered += take;
    position_ += take;
    offsetInUnit_ += take;
    if (offsetInUnit_ >= unit_) offsetInUnit_ = 0;
  }
  return delivered;
}

}  // namespace zxr
