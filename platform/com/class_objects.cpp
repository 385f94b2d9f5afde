// Creation by class identifier: the registry names the library, the module table loads it,
// and its DllGetClassObject hands out the class object. Libraries that COM loaded stay loaded
// until CoFreeUnusedLibraries (or the last CoUninitialize) finds them unused.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

#include "com/com_state.h"
#include "module/module_table.h"
#include "norv/builtin_modules.h"
#include "registry/registry_changes.h"
#include "registry/registry_handles.h"
#include "win/com.h"
#include "win/module.h"
#include "win/registry.h"

namespace {

struct ComLibraries {
  // Recursive: loading or unloading a library runs its DllMain, which may use COM again.
  std::recursive_mutex lock;
  std::map<std::string, HMODULE> by_path;  // InprocServer32 text -> the one reference COM holds
};

ComLibraries& libraries() {
  static auto* instance = new ComLibraries;  // lives until exit, like the libraries it holds
  return *instance;
}

// The InprocServer32 default value of a class: the library's path. ERROR_FILE_NOT_FOUND when
// the class has none; another code when the registry could not be read. One locked read of the
// shared database: a picture's first load asks for some forty classes.
LONG server_path_of(REFCLSID clsid, std::string& path) {
  path.clear();
  const std::string key_name = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  std::optional<norv::platform::registry::StoredValue> value;
  if (const LONG status = norv::platform::registry::read_value_below(HKEY_CLASSES_ROOT, key_name, "", value);
      status != ERROR_SUCCESS)
    return status;
  if (value && (value->type == REG_SZ || value->type == REG_EXPAND_SZ)) {
    path.assign(value->data.begin(), value->data.end());
    while (!path.empty() && path.back() == '\0') path.pop_back();
  }
  return path.empty() ? ERROR_FILE_NOT_FOUND : ERROR_SUCCESS;
}

// The registry's answers for classes, kept while the registry is unchanged: a program that makes
// thousands of objects of a class would otherwise read the database twice or more for each.
struct KnownServers {
  std::mutex lock;
  std::uint64_t change_count = 0;
  std::unordered_map<std::string, std::string> path_by_class;  // "" : the class has no server
};

KnownServers& known_servers() {
  static auto* instance = new KnownServers;  // objects may be made from static destructors
  return *instance;
}

// As server_path_of, answered from what was read under the registry's current change count
// when it can be.
HRESULT registered_server_of(REFCLSID clsid, std::string& path) {
  const auto now = norv::platform::registry::change_count();
  if (!now) return server_path_of(clsid, path) == ERROR_SUCCESS ? S_OK : REGDB_E_CLASSNOTREG;
  KnownServers& known = known_servers();
  const std::string class_key(reinterpret_cast<const char*>(&clsid), sizeof clsid);
  {
    std::lock_guard guard(known.lock);
    if (known.change_count != *now) {
      known.path_by_class.clear();
      known.change_count = *now;
    } else if (auto found = known.path_by_class.find(class_key); found != known.path_by_class.end()) {
      path = found->second;
      return path.empty() ? REGDB_E_CLASSNOTREG : S_OK;
    }
  }
  const LONG status = server_path_of(clsid, path);
  // A database that could not be read says nothing lasting about the class.
  if (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) {
    std::lock_guard guard(known.lock);
    if (known.change_count == *now) known.path_by_class[class_key] = path;
  }
  return status == ERROR_SUCCESS ? S_OK : REGDB_E_CLASSNOTREG;
}

HRESULT load_server(const std::string& path, HMODULE& module) {
  auto& libs = libraries();
  std::lock_guard guard(libs.lock);
  if (auto found = libs.by_path.find(path); found != libs.by_path.end()) {
    module = found->second;
    return S_OK;
  }
  module = norv::platform::modules::load_module(path, nullptr);
  if (!module) return HRESULT_FROM_WIN32(GetLastError());
  libs.by_path.emplace(path, module);
  return S_OK;
}

}  // namespace

HRESULT CoGetClassObject(REFCLSID clsid, DWORD context, COSERVERINFO* /*server_info*/, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  if (!norv::platform::com::thread_may_use_com()) return CO_E_NOTINITIALIZED;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  std::string path;
  if (HRESULT hr = registered_server_of(clsid, path); FAILED(hr)) {
    path = norv::builtin::module_of_class(clsid);
    if (path.empty()) return hr;
  }
  HMODULE module = nullptr;
  if (HRESULT hr = load_server(path, module); FAILED(hr)) return hr;
  auto get_class_object = reinterpret_cast<DllGetClassObjectFunction>(GetProcAddress(module, "DllGetClassObject"));
  if (!get_class_object) return HRESULT_FROM_WIN32(GetLastError());
  return get_class_object(clsid, riid, ppv);
}

HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD context, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_INVALIDARG;
  *ppv = nullptr;
  IClassFactory* factory = nullptr;
  HRESULT hr = CoGetClassObject(clsid, context, nullptr, IID_IClassFactory, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) return hr;
  hr = factory->CreateInstance(outer, riid, ppv);
  factory->Release();
  return hr;
}

void CoFreeUnusedLibraries() {
  auto& libs = libraries();
  std::lock_guard guard(libs.lock);
  for (auto it = libs.by_path.begin(); it != libs.by_path.end();) {
    auto can_unload = reinterpret_cast<DllCanUnloadNowFunction>(GetProcAddress(it->second, "DllCanUnloadNow"));
    if (can_unload && can_unload() == S_OK) {
      FreeLibrary(it->second);
      it = libs.by_path.erase(it);
    } else {
      ++it;
    }
  }
}
