// DllMain for libraries of the suite. A library names its entry point once:
//
//   BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
//   NORV_DLL_MAIN(DllMain);
//
// The registration runs during the library's static construction. When LoadLibraryA (or COM)
// has loaded the library, and so every static object of it is constructed, the layer calls
// DllMain with DLL_PROCESS_ATTACH. DLL_PROCESS_DETACH comes when the library is unloaded
// (FreeLibrary of the last reference) or the process exits, before the destructors of the
// library's static objects (those constructed before the attach), so DllMain can still use them.
// `reserved` is null at FreeLibrary and non-null at process exit, as on Windows.
#pragma once

#include "win/types.h"

using DllMainFunction = BOOL (*)(HINSTANCE instance, DWORD reason, LPVOID reserved);

namespace norv {
// `dso_handle` is the library's __dso_handle.
void register_dll_main(void* dso_handle, DllMainFunction entry);
}  // namespace norv

extern "C" __attribute__((visibility("hidden"))) void* __dso_handle;

#define NORV_DLL_MAIN(entry)                                                               \
  [[maybe_unused]] static const bool norv_dll_main_registered_ = [] {                      \
    ::norv::register_dll_main(&__dso_handle, entry);                                       \
    return true;                                                                            \
  }()
