#pragma once
// COM references held for a scope, and objects of the suite's libraries in the program folder,
// which register themselves the first time a tool needs them.

#include "win/com.h"
#include "win/module.h"

namespace toolkit {

// Releases a COM reference at the end of its scope.
template <class T>
struct Held {
  T* p = nullptr;
  Held() = default;
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() {
    if (p != nullptr) p->Release();
  }
  void** out() { return reinterpret_cast<void**>(&p); }
};

// CoCreateInstance, and when the class is not registered yet, the library's own registration
// from the program folder first.
inline HRESULT CreateRegistering(REFCLSID clsid, REFIID iid, const char* library_name, void** object) {
  HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  if (SUCCEEDED(hr)) return hr;
  HMODULE library = LoadLibraryA(library_name);
  if (library == nullptr) return hr;
  auto entry = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(library, "DllRegisterServer"));
  const HRESULT registered = entry != nullptr ? entry() : E_FAIL;
  // The library stays loaded until the object holds it, so that it is not unloaded and loaded
  // again (with its thread-local storage) between the two steps.
  hr = FAILED(registered) ? registered : CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, object);
  FreeLibrary(library);
  return hr;
}

}  // namespace toolkit
