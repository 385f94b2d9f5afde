// A first-in first-out buffer of rows of one stride between two converter nodes, or over a
// picture's own bits (attached: the memory is borrowed and never freed here).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "win/errors.h"

namespace pixvert {

class RowBuffer {
 public:
  RowBuffer() = default;
  RowBuffer(const RowBuffer&) = delete;
  RowBuffer& operator=(const RowBuffer&) = delete;
  ~RowBuffer() { Free(); }

  // Owns rows x stride bytes, all free. E_OUTOFMEMORY when they cannot be had.
  HRESULT Allocate(std::uint32_t rows, std::size_t stride, std::size_t rowBytes);
  // Borrows `memory`: all rows readable when `full` (an input picture), else all free.
  void Attach(std::uint8_t* memory, std::uint32_t rows, std::size_t stride, std::size_t rowBytes,
              bool full);
  // The readable rows and where they start, when read-ready (which this clears): 0. Else
  // count 0, null and 1.
  HRESULT TakeReadRow(std::uint32_t* count, std::uint8_t** pointer);
  HRESULT TakeWriteRow(std::uint32_t* count, std::uint8_t** pointer);
  // Consumes `n` readable rows; E_POINTER past the readable rows or the memory.
  HRESULT SetReadRow(std::uint32_t n);
  // Produces `n` rows into the free ones; E_POINTER past the free rows or the memory.
  HRESULT SetWriteRow(std::uint32_t n);
  std::size_t GetRowBytes() const { return rowBytes_; }
  std::size_t GetStride() const { return stride_; }
  std::uint32_t readable_rows() const { return readable_; }
  std::uint32_t free_rows() const { return free_; }
  // Releases owned memory only.
  void Free();

 private:
  void rearm() {
    readReady_ = readable_ > 0;
    writeReady_ = free_ > 0;
  }
  std::size_t offset_of(const std::uint8_t* p) const { return static_cast<std::size_t>(p - memory_); }

  std::uint8_t* memory_ = nullptr;
  std::size_t capacityBytes_ = 0;
  std::uint32_t capacityRows_ = 0;
  std::size_t rowBytes_ = 0;
  std::size_t stride_ = 0;
  std::uint8_t* read_ = nullptr;
  std::uint8_t* write_ = nullptr;
  std::uint32_t readable_ = 0;
  std::uint32_t free_ = 0;
  bool readReady_ = false;
  bool writeReady_ = false;
  bool attached_ = false;
  std::unique_ptr<std::uint8_t[]> owned_;
};

}  // namespace pixvert
