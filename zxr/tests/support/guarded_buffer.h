// Test buffers whose last byte sits right before an inaccessible page, so that a kernel that
// touches one byte past the buffer faults at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace zxr::test {

class GuardedBuffer {
 public:
  explicit GuardedBuffer(std::size_t size);
  ~GuardedBuffer();
  GuardedBuffer(const GuardedBuffer&) = delete;
  GuardedBuffer& operator=(const GuardedBuffer&) = delete;

  std::uint8_t* data() { return data_; }
  std::size_t size() const { return size_; }
  std::span<std::uint8_t> bytes() { return {data_, size_}; }

 private:
  std::uint8_t* mapping_ = nullptr;
  std::size_t mappingSize_ = 0;
  std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

// Deterministic random bytes for a case.
void fill_random(std::span<std::uint8_t> bytes, std::mt19937& rng);
// Premultiplied 32-bit pixels (alpha first, colours at most alpha), with many fully transparent
// and fully opaque runs so that every branch of the compositing walk is taken.
void fill_premultiplied(std::span<std::uint8_t> bytes, std::mt19937& rng);

}  // namespace zxr::test
