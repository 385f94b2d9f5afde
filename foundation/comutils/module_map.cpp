/*
 * Keeps a list of module handles in a named memory block that the modules of one process share.
 * The constructor joins the block and the destructor leaves it; Add and Remove change the list
 * under the critical section stored in the block itself.
 */
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "foundation/comutils.h"
#include "win/filemap.h"

namespace {
HMODULE const kNoModule = reinterpret_cast<HMODULE>(static_cast<LONG_PTR>(-1));
}

// The process id keeps each process to its own block: id 0x1a2b gives ComUtils_Map_00001a2b.
void ComUtilsModuleMapName(DWORD process_id, char (&name)[32]) {
  std::snprintf(name, sizeof name, "ComUtils_Map_%08x", static_cast<unsigned>(process_id));
}

ComUtilsModuleMap::ComUtilsModuleMap() : registered_(kNoModule) {
  char name[32];
  ComUtilsModuleMapName(static_cast<DWORD>(::getpid()), name);
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                     sizeof(ComUtilsModuleBlock), name);
  if (!mapping) return;  // the module still loads; Add and Remove answer E_FAIL
  mapping_.reset(mapping);
  // An existing mapping also gives a valid handle, so only the last error tells the two apart; it
  // must be read before MapViewOfFile can change it.
  bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  view_ = static_cast<ComUtilsModuleBlock*>(MapViewOfFile(mapping_.get(), FILE_MAP_WRITE, 0, 0, 0));
  if (!view_) return;
  // Only the creator sets the block up; doing it again would wipe the other modules' entries.
  if (!existed) {
    view_->entry_count = 0;
    view_->use_count = 0;
    InitializeCriticalSection(&view_->lock);
  }
  InterlockedIncrement(&view_->use_count);
}

ComUtilsModuleMap::~ComUtilsModuleMap() {
  // Must come first, as Remove needs the view and its lock.
  if (registered_ != kNoModule) Remove(reinterpret_cast<std::uint64_t>(registered_));
  if (view_) {
    if (InterlockedDecrement(&view_->use_count) == 0) DeleteCriticalSection(&view_->lock);
    UnmapViewOfFile(view_);
  }
}

void ComUtilsModuleMap::RegisterModule(HMODULE module) {
  if (registered_ != kNoModule) return;
  registered_ = module;
  Add(reinterpret_cast<std::uint64_t>(module));
}

// A value already listed answers S_OK without a second entry, so a single Remove takes it out.
HRESULT ComUtilsModuleMap::Add(std::uint64_t value) {
  if (!view_) return E_FAIL;
  EnterCriticalSection(&view_->lock);
  HRESULT hr = S_OK;
  DWORD count = view_->entry_count;
  bool listed = false;
  for (DWORD i = 0; i < count && !listed; ++i) listed = view_->entries[i] == value;
  if (!listed) {
    if (count >= kComUtilsModuleMapCapacity) {
      hr = E_OUTOFMEMORY;  // the block is full: refuse rather than write past it
    } else {
      view_->entries[count] = value;
      view_->entry_count = count + 1;
    }
  }
  LeaveCriticalSection(&view_->lock);
  return hr;
}

HRESULT ComUtilsModuleMap::Remove(std::uint64_t value) {
  if (!view_) return E_FAIL;
  EnterCriticalSection(&view_->lock);
  HRESULT hr = E_FAIL;
  DWORD count = view_->entry_count;
  for (DWORD i = 0; i < count; ++i) {
    if (view_->entries[i] != value) continue;
    --count;
    // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves C, B.
    if (i != count) view_->entries[i] = view_->entries[count];
    view_->entry_count = count;
    hr = S_OK;
    break;
  }
  LeaveCriticalSection(&view_->lock);
  return hr;
}
