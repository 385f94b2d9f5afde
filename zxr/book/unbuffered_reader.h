// UnbufferedReader: reads a file sequentially around the system's file cache, in whole units
// of the volume's cluster size into one page-aligned buffer, and serves reads of any size and
// position from it. Read-only; the file is held without sharing while the reader lives.
#pragma once

#include <cstdint>
#include <memory>

#include "norv/owned_handle.h"
#include "win/types.h"

namespace zxr {

class UnbufferedReader {
 public:
  // Null when the file cannot be opened, its volume's cluster size cannot be read or the
  // buffer cannot be had.
  static std::unique_ptr<UnbufferedReader> open(const char* path);
  ~UnbufferedReader();
  UnbufferedReader(const UnbufferedReader&) = delete;
  UnbufferedReader& operator=(const UnbufferedReader&) = delete;

  // origin 0: from the start, 1: from the position, 2: from the end; any other origin leaves
  // the position. Returns the new position; no system call.
  std::int64_t seek(std::int64_t offset, int origin);
  // Delivers up to count bytes from the position (fewer at the end of the file); 0 when
  // positioning or reading fails.
  std::uint32_t read(void* buffer, std::uint32_t count);

  std::int64_t size() const { return size_; }
  std::uint32_t unit() const { return unit_; }
  // Whole units read from the file so far (each unit is read at most once while reads move
  // forward).
  std::uint64_t system_reads() const { return systemReads_; }

 private:
  UnbufferedReader() = default;
  bool position_system(std::int64_t offset);

  norv::OwnedHandle handle_;  // closed after the buffer goes
  std::int64_t size_ = 0;
  std::int64_t filePointer_ = 0;     // offset of the next unit the system reads
  std::int64_t position_ = 0;        // the caller's position
  std::int64_t bufferedUnit_ = -1;   // offset of the unit in the buffer
  std::uint32_t offsetInUnit_ = 0;
  std::uint32_t unit_ = 0;
  std::uint8_t* buffer_ = nullptr;
  std::uint64_t systemReads_ = 0;
};

}  // namespace zxr
