/*
 * Keeps rows between a producer and a consumer through paired calls: a Take call lends a pointer
 * and count, and the matching Set call reports how many rows were used. Taking clears a ready
 * flag, so a second Take gives nothing until a successful Set re-arms both flags. Owned memory is
 * compacted after reading, while attached memory is walked through once.
 */
#include "pixvert/core/engine/row_buffer.h"

#include <cstring>
#include <new>

namespace pixvert {

HRESULT RowBuffer::Allocate(std::uint32_t rows, std::size_t stride, std::size_t rowBytes) {
  Free();
  const std::size_t bytes = static_cast<std::size_t>(rows) * stride;
  // Dividing back detects a product that overflowed; the buffer is then left empty, as Free has
  // already dropped the earlier contents.
  if (stride != 0 && bytes / stride != rows) return E_OUTOFMEMORY;
  owned_.reset(new (std::nothrow) std::uint8_t[bytes == 0 ? 1 : bytes]);
  if (owned_ == nullptr) return E_OUTOFMEMORY;
  memory_ = owned_.get();
  capacityBytes_ = bytes;
  capacityRows_ = rows;
  stride_ = stride;
  rowBytes_ = rowBytes;
  read_ = write_ = memory_;
  readable_ = 0;
  free_ = rows;
  attached_ = false;
  rearm();
  return S_OK;
}

void RowBuffer::Attach(std::uint8_t* memory, std::uint32_t rows, std::size_t stride,
                       std::size_t rowBytes, bool full) {
  Free();
  memory_ = memory;
  capacityBytes_ = static_cast<std::size_t>(rows) * stride;
  capacityRows_ = rows;
  stride_ = stride;
  rowBytes_ = rowBytes;
  read_ = write_ = memory_;
  readable_ = full ? rows : 0;
  free_ = full ? 0 : rows;
  attached_ = true;
  rearm();
}

HRESULT RowBuffer::TakeReadRow(std::uint32_t* count, std::uint8_t** pointer) {
  if (!readReady_) {
    *count = 0;
    *pointer = nullptr;
    return S_FALSE;
  }
  readReady_ = false;
  *count = readable_;
  *pointer = read_;
  return S_OK;
}

HRESULT RowBuffer::TakeWriteRow(std::uint32_t* count, std::uint8_t** pointer) {
  if (!writeReady_) {
    *count = 0;
    *pointer = nullptr;
    return S_FALSE;
  }
  writeReady_ = false;
  *count = free_;
  *pointer = write_;
  return S_OK;
}

HRESULT RowBuffer::SetReadRow(std::uint32_t n) {
  if (n > readable_ || offset_of(read_) + n * stride_ > capacityBytes_) return E_POINTER;
  read_ += n * stride_;
  readable_ -= n;
  // With 4 rows of capacity and 3 readable, consuming 1 moves 2 rows to the start and leaves 2
  // free. Pointers taken earlier no longer match their rows. Attached memory stays in place, and
  // its consumed rows do not become free again.
  if (!attached_) {
    // Keep the remaining rows at the start so the free rows are one stretch after them.
    if (readable_ > 0 && read_ != memory_) std::memmove(memory_, read_, readable_ * stride_);
    read_ = memory_;
    write_ = memory_ + readable_ * stride_;
    free_ = capacityRows_ - readable_;
  }
  rearm();
  return S_OK;
}

HRESULT RowBuffer::SetWriteRow(std::uint32_t n) {
  if (n > free_ || offset_of(write_) + n * stride_ > capacityBytes_) return E_POINTER;
  // With nothing left to read, the next unread row is the first one being produced.
  if (readable_ == 0) read_ = write_;
  write_ += n * stride_;
  free_ -= n;
  readable_ += n;
  rearm();
  return S_OK;
}

void RowBuffer::Free() {
  owned_.reset();
  memory_ = read_ = write_ = nullptr;
  capacityBytes_ = 0;
  capacityRows_ = 0;
  readable_ = free_ = 0;
  readReady_ = writeReady_ = false;
}

}  // namespace pixvert
