// Memory that is zero when made: a DirectDraw surface's pixels, a sound buffer's silence. Large
// blocks are mapped straight from the system, whose fresh pages are already zero, so asking for
// zeroed memory rather than clearing it costs no page touched until the memory is written. They
// are not taken from the heap: once the heap has handed out and taken back a block as large,
// it keeps such blocks for reuse, and a reused block has to be cleared page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include <sys/mman.h>
#include <unistd.h>

namespace norv::platform {

class ZeroedBytes {
 public:
  explicit ZeroedBytes(std::size_t size) : bytes_(allocate(size), Release{size}) {}

  std::uint8_t* data() { return bytes_.get(); }
  const std::uint8_t* data() const { return bytes_.get(); }
  std::size_t size() const { return bytes_.get_deleter().size; }
  // Maps every whole page now rather than at its first write, for a writer working to a deadline
  // that must not take its faults one at a time while it writes; what was written stays. Where
  // the system cannot, the pages are mapped as they are written. Once is enough.
  void make_resident() {
    if (resident_) return;
    resident_ = true;
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(bytes_.get()) + page - 1) & ~(page - 1);
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(bytes_.get()) + size()) & ~(page - 1);
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#endif
  }

  void swap(ZeroedBytes& other) noexcept {
    std::swap(bytes_, other.bytes_);  // with its releaser, which knows the size
    std::swap(resident_, other.resident_);
  }

 private:
  // From this size on a block is mapped on its own: below it, the heap's own zeroing is cheap.
  static constexpr std::size_t kMappedFrom = 64 * 1024;

  static std::uint8_t* allocate(std::size_t size) {
    void* bytes = nullptr;
    if (size >= kMappedFrom) {
      bytes = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (bytes == MAP_FAILED) bytes = nullptr;
    } else {
      bytes = std::calloc(size ? size : 1, 1);
    }
    if (!bytes) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(bytes);
  }

  // Knows the block's size, which unmapping needs: the block's one record of it.
  struct Release {
    std::size_t size;
    void operator()(std::uint8_t* bytes) const {
      if (size >= kMappedFrom) ::munmap(bytes, size);
      else std::free(bytes);
    }
  };
  std::unique_ptr<std::uint8_t, Release> bytes_;
  bool resident_ = false;
};

}  // namespace norv::platform
