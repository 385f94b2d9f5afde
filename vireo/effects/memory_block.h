#pragma once
// A block of bytes that either owns committed virtual memory or borrows the caller's.

#include <cstdint>
#include <span>

#include "win/types.h"

namespace vireo {

class CMemoryBlock {
 public:
  CMemoryBlock() = default;
  virtual ~CMemoryBlock();
  CMemoryBlock(const CMemoryBlock&) = delete;
  CMemoryBlock& operator=(const CMemoryBlock&) = delete;

  // Releases owned memory (borrowed memory stays the caller's), then holds nothing.
  HRESULT Free();
  HRESULT Allocate(std::uint32_t size);
  HRESULT Attach(void* data, std::uint32_t size);
  // Reads every page so that none faults while an effect plays.
  void Touch() const;
  HRESULT LoadFile(const char* path);

  std::uint8_t* data() const { return data_; }
  std::uint32_t size() const { return size_; }
  bool borrowed() const { return borrowed_; }
  std::span<const std::uint8_t> bytes() const { return {data_, size_}; }

 private:
  std::uint8_t* data_ = nullptr;
  std::uint32_t size_ = 0;
  bool borrowed_ = false;
};

// Reads every page of a memory range once.
void TouchPages(const void* data, std::size_t size);

}  // namespace vireo
