// Registering an in-process server of the build before a test, check or benchmark makes its
// objects, as an installer would: the library is loaded and asked to register itself.
#pragma once

#include <filesystem>

#include "norv/run_program.h"
#include "win/com.h"
#include "win/module.h"

namespace norv {

// True when the library loads and its DllRegisterServer answers S_OK; the library is let go after.
inline bool register_server(const std::filesystem::path& library) {
  HMODULE module = LoadLibraryA(library.string().c_str());
  if (module == nullptr) return false;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
  const bool registered = entry != nullptr && entry() == S_OK;
  FreeLibrary(module);
  return registered;
}

// The same in a process of its own, through the regsvr32 of `programs`, so that this process
// never loads the library (one loaded and let go leaves its thread-local blocks to the leak
// checker); true when the tool succeeded.
inline bool register_with_regsvr32(const std::filesystem::path& programs, const std::filesystem::path& library) {
  return run_program({(programs / "regsvr32").string(), "/s", library.string()});
}

}  // namespace norv
