/*
 * Serves a built-in module's single class: get_class_object checks the class identifier and hands
 * out the factory, whose CreateInstance passes the request to the module's `create_` function.
 * QueryInterface adds no reference, since the factory is static.
 */
#include "com/builtin_class.h"

namespace norv::com {

HRESULT BuiltinClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  if (riid == IID_IUnknown || riid == IID_IClassFactory) {
    *ppv = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

HRESULT BuiltinClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  return create_(riid, ppv);
}

HRESULT BuiltinClassFactory::get_class_object(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (clsid != clsid_) return CLASS_E_CLASSNOTAVAILABLE;
  return QueryInterface(riid, ppv);
}

}  // namespace norv::com
