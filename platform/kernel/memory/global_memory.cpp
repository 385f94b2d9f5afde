// GlobalAlloc and LocalAlloc: blocks with a size, a lock count and, when moveable, a handle
// that is not their address. All blocks are recorded so that sizes, locks and handles can be
// answered and bad handles refused.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "win/memory.h"

namespace norv::platform {
namespace {

struct Block {
  void* data;
  SIZE_T size;
  bool moveable;
  UINT locks;
};

// A moveable block's handle is the address of its cell, which never moves.
struct Cell {
  int unused;
};

struct BlockTable {
  std::mutex lock;
  std::unordered_map<void*, Block> by_handle;
  std::unordered_map<void*, void*> handle_of_data;
};

BlockTable& blocks() {
  static auto* table = new BlockTable;
  return *table;
}

void* allocate_data(SIZE_T size, bool zero) {
  // Never a null pointer for an empty block: the handle must stay distinct.
  void* data = std::malloc(size ? size : 1);
  if (data && zero) std::memset(data, 0, size ? size : 1);
  return data;
}

HGLOBAL allocate(UINT flags, SIZE_T size) {
  bool moveable = (flags & GMEM_MOVEABLE) != 0;
  void* data = allocate_data(size, (flags & GMEM_ZEROINIT) != 0);
  if (data == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  void* handle = moveable ? static_cast<void*>(new Cell) : data;
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  table.by_handle[handle] = Block{data, size, moveable, 0};
  table.handle_of_data[data] = handle;
  return handle;
}

Block* find_locked(BlockTable& table, HGLOBAL handle) {
  auto found = table.by_handle.find(handle);
  if (found == table.by_handle.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return &found->second;
}

}  // namespace
}  // namespace norv::platform

using namespace norv::platform;

HGLOBAL GlobalAlloc(UINT flags, SIZE_T size) { return allocate(flags, size); }

HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T size, UINT flags) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  if (!block) return nullptr;
  if (flags & GMEM_MODIFY) return memory;
  // A fixed or locked block moves only when the caller allows it.
  bool may_move = block->moveable ? block->locks == 0 : (flags & GMEM_MOVEABLE) != 0;
  void* data = block->data;
  if (size <= block->size || may_move) {
    void* moved = std::realloc(data, size ? size : 1);
    if (moved == nullptr) {
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    if (moved != data && !may_move) {
      // Shrinking moved a block that must stay: impossible with realloc's contract in practice.
      SetLastError(ERROR_NOT_ENOUGH_MEMORY);
      return nullptr;
    }
    data = moved;
  } else {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if ((flags & GMEM_ZEROINIT) && size > block->size)
    std::memset(static_cast<char*>(data) + block->size, 0, size - block->size);
  table.handle_of_data.erase(block->data);
  block->data = data;
  block->size = size;
  HGLOBAL handle = memory;
  if (!block->moveable && data != memory) {
    // A fixed block's handle is its address: it moves with it.
    Block moved_block = *block;
    table.by_handle.erase(memory);
    table.by_handle[data] = moved_block;
    handle = data;
  }
  table.handle_of_data[data] = handle;
  return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  if (!block) return nullptr;
  if (block->moveable && block->locks < GMEM_LOCKCOUNT) ++block->locks;
  return block->data;
}

BOOL GlobalUnlock(HGLOBAL memory) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  if (!block) return FALSE;
  if (!block->moveable) return TRUE;  // fixed blocks are never counted
  if (block->locks == 0) {
    SetLastError(ERROR_NOT_LOCKED);
    return FALSE;
  }
  if (--block->locks == 0) {
    SetLastError(ERROR_SUCCESS);
    return FALSE;
  }
  return TRUE;
}

HGLOBAL GlobalFree(HGLOBAL memory) {
  if (memory == nullptr) return nullptr;
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  if (!block) return memory;
  std::free(block->data);
  table.handle_of_data.erase(block->data);
  if (block->moveable) delete static_cast<Cell*>(memory);
  table.by_handle.erase(memory);
  return nullptr;
}

SIZE_T GlobalSize(HGLOBAL memory) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  return block ? block->size : 0;
}

UINT GlobalFlags(HGLOBAL memory) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  Block* block = find_locked(table, memory);
  return block ? (block->locks & GMEM_LOCKCOUNT) : GMEM_INVALID_HANDLE;
}

HGLOBAL GlobalHandle(LPCVOID address) {
  auto& table = blocks();
  std::lock_guard guard(table.lock);
  auto found = table.handle_of_data.find(const_cast<void*>(address));
  if (found == table.handle_of_data.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return found->second;
}

HLOCAL LocalAlloc(UINT flags, SIZE_T size) { return GlobalAlloc(flags, size); }
HLOCAL LocalReAlloc(HLOCAL memory, SIZE_T size, UINT flags) { return GlobalReAlloc(memory, size, flags); }
LPVOID LocalLock(HLOCAL memory) { return GlobalLock(memory); }
BOOL LocalUnlock(HLOCAL memory) { return GlobalUnlock(memory); }
HLOCAL LocalFree(HLOCAL memory) { return GlobalFree(memory); }
SIZE_T LocalSize(HLOCAL memory) { return GlobalSize(memory); }
