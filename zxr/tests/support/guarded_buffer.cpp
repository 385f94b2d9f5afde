/*
 * Reserves an inaccessible mapping, opens its middle pages and places the data flush against the
 * closing guard; the fill functions draw from the caller's generator, so results depend on its
 * state.
 */
#include "guarded_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <stdexcept>

namespace zxr::test {

GuardedBuffer::GuardedBuffer(std::size_t size) : size_(size) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // Rounds up to whole pages: with 4096-byte pages, 5000 becomes 8192, and 0 stays 0.
  const std::size_t body = (size + page - 1) / page * page;
  mappingSize_ = body + 2 * page;
  void* m = mmap(nullptr, mappingSize_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (m == MAP_FAILED) throw std::runtime_error("mmap failed");
  mapping_ = static_cast<std::uint8_t*>(m);
  // One guard page before the body and one after; the data ends exactly at the second.
  if (mprotect(mapping_ + page, body, PROT_READ | PROT_WRITE) != 0) throw std::runtime_error("mprotect failed");
  // The slack lies in front, 3192 bytes in that example, so the alignment of data_ varies with
  // size.
  data_ = mapping_ + page + body - size;
}

GuardedBuffer::~GuardedBuffer() { munmap(mapping_, mappingSize_); }

void fill_random(std::span<std::uint8_t> bytes, std::mt19937& rng) {
  for (auto& b : bytes) b = static_cast<std::uint8_t>(rng());
}

void fill_premultiplied(std::span<std::uint8_t> bytes, std::mt19937& rng) {
  std::size_t i = 0;
  while (i + 4 <= bytes.size()) {
    const unsigned kind = rng() % 4;
    const std::size_t run = 1 + rng() % 9;
    for (std::size_t k = 0; k < run && i + 4 <= bytes.size(); ++k, i += 4) {
      // Kinds 2 and 3 draw a new alpha for each pixel of the run.
      const unsigned a = kind == 0 ? 0 : kind == 1 ? 255 : rng() % 256;
      bytes[i] = static_cast<std::uint8_t>(a);
      // The modulus a + 1 keeps colours within 0 to a.
      for (int c = 1; c < 4; ++c) bytes[i + c] = static_cast<std::uint8_t>(a == 0 ? 0 : rng() % (a + 1));
    }
  }
  // Zeroes the one to three bytes short of a pixel.
  for (; i < bytes.size(); ++i) bytes[i] = 0;
}

}  // namespace zxr::test
