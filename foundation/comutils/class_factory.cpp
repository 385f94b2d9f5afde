/*
 * Makes objects of one class entry for COM clients. CreateInstance has the entry build the object,
 * checks the constructor's result and only then asks for the interface, while LockServer moves the
 * module's lock count.
 */
#include "foundation/comutils.h"

HRESULT ComUtilsClassFactory::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid != IID_IUnknown && riid != IID_IClassFactory) return E_NOINTERFACE;
  *ppv = static_cast<IClassFactory*>(this);
  AddRef();
  return S_OK;
}

ULONG ComUtilsClassFactory::AddRef() { return static_cast<ULONG>(InterlockedIncrement(&reference_count_)); }

ULONG ComUtilsClassFactory::Release() {
  LONG left = InterlockedDecrement(&reference_count_);
  if (left == 0) delete this;
  return static_cast<ULONG>(left);
}

HRESULT ComUtilsClassFactory::CreateInstance(IUnknown* outer, REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  // Aggregation hands the outer object the inner one's non-delegating unknown, nothing else.
  if (outer && riid != IID_IUnknown) return E_NOINTERFACE;
  HRESULT hr = S_OK;
  ComUtilsObject* object = entry_->CreateObject(outer, &hr);
  if (!object) return E_OUTOFMEMORY;
  // The constructor can fail and still leave an object, which has no owner yet and must be deleted
  // here.
  if (FAILED(hr)) {
    delete object;
    return hr;
  }
  hr = object->NonDelegatingQueryInterface(riid, ppv);
  // A failed query took no reference, so no Release would ever free the object.
  if (FAILED(hr)) delete object;
  return hr;
}

HRESULT ComUtilsClassFactory::LockServer(BOOL lock) {
  ComUtilsLockModule(lock);
  return S_OK;
}
