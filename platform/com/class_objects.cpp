// Creation by class identifier: the registry names the library, the module table loads it,
// and its DllGetClassObject hands out the class object. Libraries that COM loaded stay loaded
// until CoFreeUnusedLibraries (or the last CoUninitialize) finds them unused.
#include <map>
#include <mutex>
#include <string>

#include "com/com_state.h"
#include "module/module_table.h"
#include "norv/builtin_modules.h"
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

// The InprocServer32 default value of a class: the library's path.
HRESULT server_path_of(REFCLSID clsid, std::string& path) {
  std::string key_name = "CLSID\\" + norv::guid_to_string(clsid) + "\\InprocServer32";
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key_name.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
    return REGDB_E_CLASSNOTREG;
  DWORD type = 0, size = 0;
  LONG status = RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size);
  if (status == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ) && size > 0) {
    path.resize(size);
    status = RegQueryValueExA(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(path.data()), &size);
    path.resize(status == ERROR_SUCCESS ? size : 0);
    while (!path.empty() && path.back() == '\0') path.pop_back();
  }
  RegCloseKey(key);
  return path.empty() ? REGDB_E_CLASSNOTREG : S_OK;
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
  if (HRESULT hr = server_path_of(clsid, path); FAILED(hr)) {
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
