// Creation by class identifier: the registry names the library, the module table loads it,
// and its DllGetClassObject hands out the class object. Libraries that COM loaded stay loaded
// until CoFreeUnusedLibraries (or the last CoUninitialize) finds them unused.
#include <algorithm>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>

#include "com/com_state.h"
#include "module/module_table.h"
#include "norv/builtin_modules.h"
#include "registry/registry_changes.h"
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
// the class has none; another code when the registry could not be read.
LONG server_path_of(REFCLSID clsid, std::string& path) {
  path.clear();
  std::string key_name = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (const LONG opened = RegOpenKeyExA(HKEY_CLASSES_ROOT, key_name.c_str(), 0, KEY_QUERY_VALUE, &key);
      opened != ERROR_SUCCESS)
    return opened;
  // Read at once into room for any ordinary path (each read is a locked read of the shared
  // database); a longer value is asked for again at its size, which may have grown meanwhile
  // (another program registering the class anew).
  DWORD type = 0;
  path.resize(MAX_PATH);
  DWORD size = static_cast<DWORD>(path.size());
  LONG status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &size);
  for (int attempt = 0; attempt < 8 && status == ERROR_MORE_DATA; ++attempt) {
    path.resize(size);
    status = RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(path.data()), &size);
  }
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    path.resize(std::min<std::size_t>(size, path.size()));
    while (!path.empty() && path.back() == '\0') path.pop_back();
  } else {
    path.clear();
  }
  RegCloseKey(key);
  if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND) return status;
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
