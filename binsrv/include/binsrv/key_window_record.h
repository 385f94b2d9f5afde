// The record through which a host tells the browser's caption editor which of its windows takes
// the keyboard: a 16-byte named mapping "BR_ShrdMem_<process>_<thread>" for the host's UI thread,
// holding the window's handle in its first four bytes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/filemap.h"
#include "win/process.h"
#include "win/thread.h"

namespace binsrv {

inline std::string KeyWindowRecordName() {
  char name[64];
  std::snprintf(name, sizeof name, "BR_ShrdMem_%lu_%lu", static_cast<unsigned long>(GetCurrentProcessId()),
                static_cast<unsigned long>(GetCurrentThreadId()));
  return name;
}

// Makes this thread's record name `window`; the host keeps the handle open while the window
// lives and closes it after. Null when the mapping cannot be made.
inline HANDLE PublishKeyWindow(HWND window) {
  const HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 16,
                                            KeyWindowRecordName().c_str());
  if (mapping == nullptr) return nullptr;
  if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
    const auto handle = std::uint32_t(reinterpret_cast<std::uintptr_t>(window));
    std::memcpy(view, &handle, sizeof handle);
    UnmapViewOfFile(view);
  }
  return mapping;
}

// The window this thread's record names, or null without a record.
inline HWND PublishedKeyWindow() {
  const HANDLE mapping = OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, KeyWindowRecordName().c_str());
  if (mapping == nullptr) return nullptr;
  HWND window = nullptr;
  if (void* view = MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0)) {
    std::uint32_t handle = 0;
    std::memcpy(&handle, view, sizeof handle);
    window = reinterpret_cast<HWND>(std::uintptr_t(handle));
    UnmapViewOfFile(view);
  }
  CloseHandle(mapping);
  return window;
}

}  // namespace binsrv
