/*
 * Opens a library as data, so none of its code runs, and reads strings from it by number. Load
 * releases any earlier module first, and LoadText then copies each string into the object's own
 * buffer.
 */
#include "pixvert/core/utility/resource_library.h"

#include <cstring>
#include <string>

#include "win/module.h"
#include "win/resource.h"

namespace pixvert {
namespace {

// The folder (with drive and trailing separator) of a loaded module, or empty.
std::string folder_of_module(const char* moduleName) {
  // This handle adds no reference to the module, so it must not be passed to FreeLibrary.
  HMODULE module = GetModuleHandleA(moduleName);
  if (module == nullptr) return {};
  char path[MAX_PATH] = {};
  const DWORD length = GetModuleFileNameA(module, path, MAX_PATH);
  // A length equal to the buffer size means the path was cut short.
  if (length == 0 || length >= MAX_PATH) return {};
  std::string folder(path, length);
  const std::size_t slash = folder.find_last_of("\\/");
  // The separator is kept so that a file name can be appended directly: C:\Apps\x.dll gives
  // C:\Apps\.
  return slash == std::string::npos ? std::string{} : folder.substr(0, slash + 1);
}

}  // namespace

bool ResourceLibrary::Load(const char* name) {
  Free();
  if (name == nullptr) return false;
  module_ = LoadLibraryExA(name, nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (module_ == nullptr && std::strstr(name, "Pixvert2R") != nullptr) {
    std::string folder = folder_of_module("PIXVERTOptionsUI");
    if (folder.empty()) folder = folder_of_module("PIXVERT2");
    if (!folder.empty())
      module_ = LoadLibraryExA((folder + name).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  return module_ != nullptr;
}

const char* ResourceLibrary::LoadText(LONG id) {
  if (module_ == nullptr) return nullptr;
  // Longer strings are cut to 258 characters plus the terminating zero.
  const int length = LoadStringA(module_, static_cast<UINT>(id), text_, sizeof text_);
  return length > 0 ? text_ : nullptr;
}

void ResourceLibrary::Free() {
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = nullptr;
}

}  // namespace pixvert
