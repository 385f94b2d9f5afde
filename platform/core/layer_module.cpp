#include "core/layer_module.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace norv::platform {
namespace {

// The folder the layer itself was loaded from: its modules sit beside it.
std::filesystem::path layer_folder() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&layer_module_entry), &info) == 0 || info.dli_fname == nullptr) return {};
  return std::filesystem::path(info.dli_fname).parent_path();
}

}  // namespace

void* layer_module_entry(const char* module, const char* entry) {
  static std::mutex mutex;
  static std::map<std::string, void*> opened;  // null: tried and failed
  std::lock_guard lock(mutex);
  auto found = opened.find(module);
  if (found == opened.end()) {
    const std::string file = "libnorv_platform_" + std::string(module) + ".so";
    const std::filesystem::path folder = layer_folder();
    const std::string path = folder.empty() ? file : (folder / file).string();
    // Never closed: objects made by the module live as long as the process may use them.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) std::fprintf(stderr, "norv: the layer's %s module cannot be opened (%s)\n", module, dlerror());
    found = opened.emplace(module, handle).first;
  }
  if (found->second == nullptr) return nullptr;
  void* symbol = dlsym(found->second, entry);
  if (symbol == nullptr) std::fprintf(stderr, "norv: the layer's %s module has no %s\n", module, entry);
  return symbol;
}

}  // namespace norv::platform
