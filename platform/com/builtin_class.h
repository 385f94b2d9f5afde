// What the built-in modules' COM objects share: the counting of an object with one interface,
// and the class object through which a module's one class is made by class identifier.
#pragma once

#include <atomic>

#include "win/com.h"

namespace norv::com {

// An object answering to IUnknown and `Interface`; the last Release deletes it. `Derived` makes
// this base its friend when its destructor is private.
template <class Derived, class Interface, const IID& kInterfaceId>
class SingleInterfaceObject : public Interface {
 public:
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == kInterfaceId) {
      AddRef();
      *ppv = static_cast<Interface*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }

 protected:
  ~SingleInterfaceObject() = default;

 private:
  std::atomic<ULONG> references_{1};
};

// Hands out the interface asked for of an object just made, and drops the maker's reference
// (so a refused interface frees the object).
template <class Interface>
HRESULT query_new(Interface* object, REFIID riid, void** ppv) {
  HRESULT hr = object->QueryInterface(riid, ppv);
  object->Release();
  return hr;
}

// The class object of a built-in module's class. It is static, so its references are not
// counted; `create` makes a new object and asks it for the interface.
class BuiltinClassFactory final : public IClassFactory {
 public:
  using Create = HRESULT (*)(REFIID riid, void** ppv);
  constexpr BuiltinClassFactory(const CLSID& clsid, Create create) : clsid_(clsid), create_(create) {}

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override;
  HRESULT LockServer(BOOL) override { return S_OK; }

  // The module's DllGetClassObject.
  HRESULT get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv);

 private:
  const CLSID clsid_;
  const Create create_;
};

}  // namespace norv::com
