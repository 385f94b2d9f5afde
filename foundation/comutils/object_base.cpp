/*
 * Gives COM objects their reference count and base interface, and counts each one in the module's
 * lock count while it lives. With an outer object the controlling unknown is the outer's, but the
 * non-delegating methods still work on this object's own count.
 */
#include "foundation/comutils.h"

ComUtilsObject::ComUtilsObject(IUnknown* outer, HRESULT* /*hr*/)
    : controlling_unknown_(outer ? outer : AsNonDelegatingUnknown()) {
  ComUtilsLockModule(TRUE);
}

ComUtilsObject::~ComUtilsObject() {
  // The entry is null once ComUtilsDetachObjects has cut the object loose.
  if (class_entry_) class_entry_->ObjectDestroyed(this);
  ComUtilsLockModule(FALSE);
}

HRESULT ComUtilsObject::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
  if (riid == IID_IUnknown) return ComUtilsGetInterface(AsNonDelegatingUnknown(), ppv);
  if (ppv) *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG ComUtilsObject::NonDelegatingAddRef() { return static_cast<ULONG>(InterlockedIncrement(&reference_count_)); }

ULONG ComUtilsObject::NonDelegatingRelease() {
  LONG left = InterlockedDecrement(&reference_count_);
  if (left == 0) {
    delete this;
    return 0;
  }
  return static_cast<ULONG>(left);
}

void ComUtilsObject::DebugDescribe(ComUtilsOutputFunction output) {
  if (output) output("Unknown object");
}

HRESULT ComUtilsGetInterface(IUnknown* p, void** ppv) {
  if (!ppv) return E_INVALIDARG;
  if (!p) return E_NOINTERFACE;
  *ppv = p;
  p->AddRef();
  return S_OK;
}
