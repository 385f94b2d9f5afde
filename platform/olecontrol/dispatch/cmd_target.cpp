// The framework objects' shared reference count, interface look-up and dispatch interface.
#include "olecontrol/cmd_target.h"

CCmdTarget::CCmdTarget() = default;
CCmdTarget::~CCmdTarget() = default;

// The count starts at one, so whoever creates the object already holds a reference and must
// release it.
ULONG CCmdTarget::ExternalAddRef() { return ++references_; }

ULONG CCmdTarget::ExternalRelease() {
  const ULONG left = --references_;
  // OnFinalRelease deletes the object by default, so the count to return is kept in a local and no
  // member is read afterwards.
  if (left == 0) OnFinalRelease();
  return left;
}

HRESULT CCmdTarget::ExternalQueryInterface(REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  *ppv = GetInterfaceHook(riid);
  if (*ppv == nullptr) return E_NOINTERFACE;
  ExternalAddRef();
  return S_OK;
}

// IUnknown is answered with the same dispatch_ pointer each time, even without a dispatch map,
// because COM compares IUnknown pointers to tell whether two interfaces belong to one object.
void* CCmdTarget::GetInterfaceHook(REFIID riid) {
  if (riid == IID_IUnknown) return static_cast<IUnknown*>(&dispatch_);
  if (GetDispatchMap() != nullptr && (riid == IID_IDispatch || riid == primary_dispatch_iid_))
    return static_cast<IDispatch*>(&dispatch_);
  return nullptr;
}

void CCmdTarget::OnFinalRelease() { delete this; }

IDispatch* CCmdTarget::GetIDispatch(BOOL add_reference) {
  if (GetDispatchMap() == nullptr) return nullptr;
  // Without add_reference the pointer is borrowed and lasts only as long as some other reference
  // keeps the object alive.
  if (add_reference) ExternalAddRef();
  return &dispatch_;
}

HRESULT CCmdTarget::DispatchInterface::GetTypeInfoCount(UINT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT CCmdTarget::DispatchInterface::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                                     DISPID* ids) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const auto* map = owner_.GetDispatchMap();
  return map != nullptr ? map->ids_of_names(names, count, ids) : DISP_E_UNKNOWNNAME;
}

HRESULT CCmdTarget::DispatchInterface::Invoke(DISPID member, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                              VARIANT* result, EXCEPINFO* exception, UINT* argument_error) {
  if (riid != IID_NULL) return DISP_E_UNKNOWNINTERFACE;
  const auto* map = owner_.GetDispatchMap();
  if (map == nullptr) return DISP_E_MEMBERNOTFOUND;
  // The object stays alive while its member runs, even when the member lets the caller go.
  owner_.ExternalAddRef();
  const HRESULT hr = map->invoke(owner_, member, flags, params, result, exception, argument_error);
  // This can be the last reference, which deletes the owner and this embedded interface with it,
  // so hr is already in a local.
  owner_.ExternalRelease();
  return hr;
}
