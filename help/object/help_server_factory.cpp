/*
 * Creates the help server's class factory and, through it, help servers. The factory's own
 * IUnknown holds the reference count, and the IClassFactory inside it forwards its reference calls
 * there, so both interfaces share one lifetime. Factories and servers each raise the module's
 * object count when made and lower it when they go, which together with the lock count decides
 * whether the library may unload.
 */
#include "object/help_server_factory.h"

#include <new>

#include "help/help_server.h"
#include "object/help_server_object.h"
#include "win/errors.h"

namespace help {

HRESULT CHelpServerFactory::QueryInterface(REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  IUnknown* answer = nullptr;
  if (iid == IID_IUnknown) {
    answer = this;
  } else if (iid == IID_IClassFactory) {
    answer = &factory_;
  } else {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  answer->AddRef();
  *out = answer;
  return S_OK;
}

ULONG CHelpServerFactory::AddRef() { return static_cast<ULONG>(++refs_); }

ULONG CHelpServerFactory::Release() {
  const LONG left = --refs_;
  if (left != 0) return static_cast<ULONG>(left);
  --module_.objects;
  delete this;
  return 0;
}

ULONG CHelpServerFactory::FactoryInterface::AddRef() {
  ++calls_;
  return controlling_->AddRef();
}

ULONG CHelpServerFactory::FactoryInterface::Release() {
  --calls_;
  return controlling_->Release();
}

HRESULT CHelpServerFactory::FactoryInterface::CreateInstance(IUnknown* outer, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  // An outer object may only ask for the inner object's own IUnknown.
  if (outer != nullptr && !(iid == IID_IUnknown)) return CLASS_E_NOAGGREGATION;
  auto* server = new (std::nothrow) COHelpServer2(outer, module_);
  if (server == nullptr) return E_FAIL;
  // Counted before Init, so the failure path below can take it back; after success the server's
  // last Release does.
  ++module_.objects;
  HRESULT result = server->Init();
  if (SUCCEEDED(result)) result = server->QueryInterface(iid, out);
  if (FAILED(result)) {
    --module_.objects;
    // A failed Init or QueryInterface has added no reference, so the server is deleted directly.
    delete server;
  }
  return result;
}

HRESULT CHelpServerFactory::FactoryInterface::LockServer(BOOL lock) {
  if (lock != FALSE) {
    ++module_.locks;
  } else {
    --module_.locks;
  }
  return S_OK;
}

HRESULT GetHelpClassObject(HelpModule& module, REFCLSID clsid, REFIID iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (!(clsid == CLSID_HelpServer)) return CLASS_E_CLASSNOTAVAILABLE;
  auto* factory = new (std::nothrow) CHelpServerFactory(module);
  if (factory == nullptr) return E_OUTOFMEMORY;
  ++module.objects;
  // The factory starts with no references; a successful query adds the first, which belongs to the
  // caller.
  const HRESULT result = factory->QueryInterface(iid, out);
  if (FAILED(result)) {
    // Brings the count back down and frees the factory.
    factory->AddRef();
    factory->Release();
  }
  return result;
}

}  // namespace help
