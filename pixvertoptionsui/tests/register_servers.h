// Registers an in-process server of the program folder by its own entry point, as a test,
// check or benchmark does before it makes the server's objects.
#pragma once

#include <filesystem>

#include "win/com.h"
#include "win/module.h"

namespace pixoptions::test {

inline bool RegisterServer(const std::filesystem::path& library) {
  HMODULE module = LoadLibraryA(library.string().c_str());
  if (module == nullptr) return false;
  auto register_server = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module, "DllRegisterServer"));
  const bool registered = register_server != nullptr && register_server() == S_OK;
  FreeLibrary(module);
  return registered;
}

}  // namespace pixoptions::test
