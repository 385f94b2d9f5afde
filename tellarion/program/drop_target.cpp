#include "program/drop_target.h"

#include "win/guid.h"

namespace tellarion::app {

HRESULT TellarionDropTarget::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG TellarionDropTarget::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT TellarionDropTarget::DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TellarionDropTarget::DragOver(DWORD, POINTL, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT TellarionDropTarget::Drop(IDataObject*, DWORD, POINTL, DWORD* effect) {
  if (effect != nullptr) *effect = DROPEFFECT_NONE;
  return S_OK;
}

}  // namespace tellarion::app
