#include "module/module_table.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <map>
#include <mutex>

#include "kernel/files/path_map.h"
#include "module/builtin_table.h"
#include "module/module_search.h"
#include "norv/dll_main.h"
#include "win/errors.h"
#include "win/module.h"

extern "C" int __cxa_atexit(void (*function)(void*), void* argument, void* dso_handle);

namespace norv::platform::modules {
namespace {

// libFuzzer keeps pointers into every instrumented library's coverage counters, and a library
// unmapped under it makes the fuzzer write into memory that is gone: when fuzzing, a freed
// library stays mapped.
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
constexpr int kKeepMapped = RTLD_NODELETE;
#else
constexpr int kKeepMapped = 0;
#endif

// What a library told us about its DllMain, by the loader's handle of the library.
struct Registration {
  void* dso_handle = nullptr;
  DllMainFunction entry = nullptr;
  bool attached = false;
};

struct LoadedLibrary {
  std::filesystem::path file;
  int count = 0;
};

struct ModuleTable {
  // Held for a whole load or unload, including DllMain (the loader lock): DllMain may load
  // further libraries on the same thread.
  std::recursive_mutex lock;
  std::map<void*, Registration> registrations;  // by dlopen handle (the link map)
  std::map<void*, LoadedLibrary> libraries;      // by dlopen handle
  std::map<BuiltinModule*, int> builtins;        // load counts
  bool unloading = false;                        // inside FreeLibrary's dlclose
};

ModuleTable& table() {
  // Lives until exit: detach notifications run during exit, after other statics are gone.
  static auto* instance = new ModuleTable;
  return *instance;
}

void* link_map_of(const void* address) {
  Dl_info info{};
  struct link_map* map = nullptr;
  if (dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) == 0) return nullptr;
  return map;
}

struct DetachCall {
  void* handle;
};

// Runs from __cxa_finalize of the library (dlclose) or from exit, before the library's
// static objects constructed before the attach are destroyed.
void run_detach(void* argument) {
  auto* call = static_cast<DetachCall*>(argument);
  auto& t = table();
  DllMainFunction entry = nullptr;
  bool at_exit = true;
  {
    std::lock_guard guard(t.lock);
    auto found = t.registrations.find(call->handle);
    if (found != t.registrations.end() && found->second.attached) {
      found->second.attached = false;
      entry = found->second.entry;
    }
    at_exit = !t.unloading;
  }
  // A non-null reserved argument tells DllMain that the process is ending.
  if (entry) entry(static_cast<HMODULE>(call->handle), DLL_PROCESS_DETACH, at_exit ? call : nullptr);
  delete call;
}

// Sends DLL_PROCESS_ATTACH when the library registered a DllMain that has not yet been told.
bool attach(void* handle) {
  auto& t = table();
  auto found = t.registrations.find(handle);
  if (found == t.registrations.end() || found->second.attached) return true;
  Registration& r = found->second;
  if (!r.entry(static_cast<HMODULE>(handle), DLL_PROCESS_ATTACH, nullptr)) {
    r.entry(static_cast<HMODULE>(handle), DLL_PROCESS_DETACH, nullptr);
    return false;
  }
  r.attached = true;
  // Registered now, after every static constructor of the library registered its destructor,
  // so the detach runs first when the library is finalised.
  __cxa_atexit(run_detach, new DetachCall{handle}, r.dso_handle);
  return true;
}

}  // namespace

HMODULE load_module(std::string_view windows_name, const void* caller_address) {
  auto& t = table();
  BuiltinModule* builtin = find_builtin(windows_name);
  // The presence rule may read the registry: it runs before the table is locked.
  if (builtin && !builtin_present(*builtin)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard guard(t.lock);
  if (builtin) {
    ++t.builtins[builtin];
    return reinterpret_cast<HMODULE>(builtin);
  }
  DWORD error = ERROR_SUCCESS;
  auto file = find_library_file(windows_name, caller_address, &error);
  if (!file) {
    SetLastError(error);
    return nullptr;
  }
  void* handle = dlopen(file->c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
  if (!handle) {
    const char* why = dlerror();
    std::fprintf(stderr, "norv: cannot load %s: %s\n", file->c_str(), why ? why : "unknown error");
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  auto& library = t.libraries[handle];
  // Reported names are always full paths, whatever form the caller gave.
  std::error_code ec;
  if (library.count == 0) library.file = std::filesystem::absolute(*file, ec).lexically_normal();
  ++library.count;
  if (!attach(handle)) {
    if (--library.count == 0) t.libraries.erase(handle);
    t.registrations.erase(handle);
    dlclose(handle);
    SetLastError(ERROR_DLL_INIT_FAILED);
    return nullptr;
  }
  return static_cast<HMODULE>(handle);
}

bool free_module(HMODULE module) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto* builtin = reinterpret_cast<BuiltinModule*>(module);
  if (auto found = t.builtins.find(builtin); found != t.builtins.end()) {
    if (--found->second == 0) t.builtins.erase(found);
    return true;
  }
  auto found = t.libraries.find(module);
  if (found == t.libraries.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return false;
  }
  std::filesystem::path file = found->second.file;
  bool last = --found->second.count == 0;
  if (last) t.libraries.erase(found);
  t.unloading = true;
  dlclose(module);
  t.unloading = false;
  if (last) {
    // When the loader really unmapped the library, its registration is stale: a later load
    // runs its static constructors again and registers afresh. (Another holder, such as a
    // library that links it, keeps it mapped; then the detach comes at exit.)
    if (void* still = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD)) dlclose(still);
    else t.registrations.erase(module);
  }
  return true;
}

HMODULE program_module() {
  static void* const program = dlopen(nullptr, RTLD_NOW);
  return static_cast<HMODULE>(program);
}

std::optional<std::filesystem::path> module_host_path(HMODULE module) {
  if (!module || module == program_module()) {
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::nullopt;
    return exe;
  }
  auto& t = table();
  std::lock_guard guard(t.lock);
  if (auto found = t.libraries.find(module); found != t.libraries.end()) return found->second.file;
  return std::nullopt;
}

std::optional<std::string> module_windows_path(HMODULE module) {
  {
    auto& t = table();
    std::lock_guard guard(t.lock);
    auto* builtin = reinterpret_cast<BuiltinModule*>(module);
    if (t.builtins.contains(builtin)) return "C:\\WINNT\\system32\\" + builtin_name(*builtin) + ".DLL";
  }
  auto file = module_host_path(module);
  if (!file) return std::nullopt;
  return windows_path_of(*file);
}

void* module_loader_handle(HMODULE module) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  if (t.builtins.contains(reinterpret_cast<BuiltinModule*>(module))) return nullptr;
  return t.libraries.contains(module) || module == program_module() ? static_cast<void*>(module) : nullptr;
}

FARPROC module_export(HMODULE module, std::string_view name) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  auto* builtin = reinterpret_cast<BuiltinModule*>(module);
  if (t.builtins.contains(builtin)) return builtin_export(*builtin, name);
  if (!t.libraries.contains(module) && module != program_module()) return nullptr;
  return reinterpret_cast<FARPROC>(dlsym(module, std::string(name).c_str()));
}

HMODULE find_loaded_module(std::string_view name) {
  auto& t = table();
  std::lock_guard guard(t.lock);
  if (BuiltinModule* builtin = find_builtin(name); builtin && t.builtins.contains(builtin))
    return reinterpret_cast<HMODULE>(builtin);
  auto stem_of = [](std::string_view file) {
    auto slash = file.find_last_of("\\/");
    if (slash != std::string_view::npos) file.remove_prefix(slash + 1);
    auto dot = file.find_last_of('.');
    std::string stem(file.substr(0, dot));
    for (char& c : stem)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return stem;
  };
  auto wanted = stem_of(name);
  for (const auto& [handle, library] : t.libraries)
    if (stem_of(library.file.filename().string()) == wanted) return static_cast<HMODULE>(handle);
  return nullptr;
}

std::string windows_path_of(const std::filesystem::path& host_path) { return to_windows_path(host_path); }

}  // namespace norv::platform::modules

namespace norv {

void register_dll_main(void* dso_handle, DllMainFunction entry) {
  using namespace norv::platform::modules;
  void* handle = link_map_of(dso_handle);
  if (!handle || !entry) return;
  auto& t = table();
  std::lock_guard guard(t.lock);
  t.registrations[handle] = Registration{dso_handle, entry, false};
}

}  // namespace norv
