#pragma once
// For the tools that load pictures: the picture library registers itself from the program folder
// the first time it is needed, so a machine that has never run the suite's programs has it too.

#include "pixvert/ids.h"
#include "pixvert/manager.h"
#include "win/com.h"
#include "win/module.h"

namespace toolkit {

inline void RegisterPictureLibrary() {
  IPixvertManager* manager = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_FormatManager, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertManager,
                                 reinterpret_cast<void**>(&manager)))) {
    manager->Release();
    return;
  }
  HMODULE library = LoadLibraryA("pixvert2.dll");
  if (library == nullptr) return;
  using RegisterServer = HRESULT (*)();
  if (auto entry = reinterpret_cast<RegisterServer>(GetProcAddress(library, "DllRegisterServer")); entry != nullptr)
    entry();
  // The library stays loaded: the tool creates its objects next, and a library unloaded and
  // loaded again within one process leaves its thread-local storage behind for the leak checker.
}

}  // namespace toolkit
