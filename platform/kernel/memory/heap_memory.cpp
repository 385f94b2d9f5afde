// The process heap (HeapAlloc) and page-aligned virtual memory (VirtualAlloc).
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <unordered_map>

#include "win/memory.h"

namespace norv::platform {
namespace {

// Every heap is the C library's allocator; a heap handle only has to be recognisable.
struct Heap {
  int unused;
};
Heap g_process_heap;

// Accepts any non-null handle without looking it up. All heaps share one allocator, so a block can
// be resized or freed through a different handle than the one it was allocated with.
bool is_heap(HANDLE heap) { return heap != nullptr; }

// Mappings made by VirtualAlloc and not yet released, keyed by start address and holding the
// page-rounded length. VirtualFree needs that length for munmap, because a release call must pass
// 0 as its size.
struct Reservations {
  std::mutex lock;
  std::unordered_map<void*, std::size_t> sizes;
};
// The table is created on first use and left undeleted, so calls made while static objects are
// destroyed at exit still find a live table and lock.
Reservations& reservations() {
  static auto* table = new Reservations;
  return *table;
}

std::size_t page_size() {
  static const std::size_t size = std::size_t(sysconf(_SC_PAGESIZE));
  return size;
}

constexpr std::size_t kLargePage = std::size_t{2} << 20;

// Fresh zeroed pages. A large committed block (a picture being decoded, say) is put on large-page
// boundaries and offered large pages, so that writing it through faults once for every 2 MB
// instead of once for every page.
void* map_committed(std::size_t length, int access, bool committed) {
  // Only committed, accessible blocks of at least 8 MB (4 * 2 MB) take the large-page path below;
  // the rest get a plain mapping.
  if (!committed || access == PROT_NONE || length < 4 * kLargePage) {
    void* pages = mmap(nullptr, length, access, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
  }
  // mmap promises page alignment only, so 2 MB extra is mapped to be sure that an aligned block of
  // full length lies inside. With raw at 3 MB, start becomes 4 MB; the 1 MB before it and the 1 MB
  // left past start + length are unmapped again.
  void* mapped = mmap(nullptr, length + kLargePage, access, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapped == MAP_FAILED) return nullptr;
  auto* raw = static_cast<char*>(mapped);
  auto* start = reinterpret_cast<char*>((reinterpret_cast<std::uintptr_t>(raw) + kLargePage - 1) & ~(kLargePage - 1));
  if (start > raw) munmap(raw, std::size_t(start - raw));
  if (char* end = start + length; end < raw + length + kLargePage) munmap(end, std::size_t(raw + length + kLargePage - end));
  // This is advice only: if the kernel declines, the pages still work at their ordinary size, so
  // the result can be ignored.
  madvise(start, length, MADV_HUGEPAGE);
  return start;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HANDLE GetProcessHeap() { return &g_process_heap; }

HANDLE HeapCreate(DWORD, SIZE_T, SIZE_T) { return new Heap; }

BOOL HeapDestroy(HANDLE heap) {
  // The process heap is a static object that did not come from new, so it must never reach the
  // delete below.
  if (heap == nullptr || heap == &g_process_heap) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete static_cast<Heap*>(heap);
  return TRUE;
}

LPVOID HeapAlloc(HANDLE heap, DWORD flags, SIZE_T size) {
  if (!is_heap(heap)) return nullptr;
  // A size of 0 becomes 1 because malloc(0) may return null, which callers would take for a
  // failure.
  void* block = (flags & HEAP_ZERO_MEMORY) ? std::calloc(size ? size : 1, 1) : std::malloc(size ? size : 1);
  if (block == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return block;
}

LPVOID HeapReAlloc(HANDLE heap, DWORD flags, LPVOID block, SIZE_T size) {
  if (!is_heap(heap) || block == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::size_t old_size = malloc_usable_size(block);
  // Growth past the usable size is refused up front, since realloc would be free to move the
  // block.
  if ((flags & HEAP_REALLOC_IN_PLACE_ONLY) && size > old_size) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* moved = std::realloc(block, size ? size : 1);
  // A failed realloc leaves the old block valid, so the caller still owns it after a null return.
  if (moved == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & HEAP_ZERO_MEMORY) && size > old_size) std::memset(static_cast<char*>(moved) + old_size, 0, size - old_size);
  return moved;
}

BOOL HeapFree(HANDLE heap, DWORD, LPVOID block) {
  if (!is_heap(heap)) return FALSE;
  std::free(block);
  return TRUE;
}

SIZE_T HeapSize(HANDLE heap, DWORD, LPCVOID block) {
  if (!is_heap(heap) || block == nullptr) return SIZE_T(-1);
  return malloc_usable_size(const_cast<void*>(block));
}

LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocation_type, DWORD protection) {
  if (size == 0 || !(allocation_type & (MEM_COMMIT | MEM_RESERVE))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (address != nullptr) {
    // Committing inside a reservation made earlier: the pages are already usable.
    auto& table = reservations();
    std::lock_guard guard(table.lock);
    // The address may lie anywhere inside a block, so a lookup by start address is not enough. The
    // whole range must fit within one recorded mapping.
    for (const auto& [start, length] : table.sizes) {
      auto* begin = static_cast<char*>(start);
      if (static_cast<char*>(address) >= begin && static_cast<char*>(address) + size <= begin + length) return address;
    }
    SetLastError(ERROR_INVALID_ADDRESS);
    return nullptr;
  }
  // Rounds up to whole pages: with 4096-byte pages, 5000 bytes become 8192.
  std::size_t length = (size + page_size() - 1) / page_size() * page_size();
  int access = protection == PAGE_NOACCESS ? PROT_NONE
               : protection == PAGE_READONLY ? PROT_READ
                                             : PROT_READ | PROT_WRITE;
  void* pages = map_committed(length, access, (allocation_type & MEM_COMMIT) != 0);
  if (pages == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto& table = reservations();
  std::lock_guard guard(table.lock);
  table.sizes[pages] = length;
  return pages;
}

BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD free_type) {
  auto& table = reservations();
  std::lock_guard guard(table.lock);
  if (free_type & MEM_RELEASE) {
    auto found = table.sizes.find(address);
    // A release must name the exact start that VirtualAlloc returned and a size of 0; a mapping is
    // given back whole or not at all.
    if (found == table.sizes.end() || size != 0) {
      SetLastError(found == table.sizes.end() ? ERROR_INVALID_ADDRESS : ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    // The lock is held from munmap to erase. Another thread may be handed the same address by mmap
    // at once, and its new entry must not be inserted before the old one is gone.
    munmap(address, found->second);
    table.sizes.erase(found);
    return TRUE;
  }
  if (free_type & MEM_DECOMMIT) {
    // The pages stay reserved and read as zero when committed again.
    std::size_t length = (size + page_size() - 1) / page_size() * page_size();
    madvise(address, length, MADV_DONTNEED);
    return TRUE;
  }
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}
