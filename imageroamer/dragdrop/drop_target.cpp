/*
 * Turns an OLE drag over the bin window into the browser's drop operations. TakeLastFile reads the
 * offered drop list and lets the browser's DropEnter fill drop_, which DragOver, DragLeave and
 * Drop hand back to the browser. A null drop_ means that no browser drop is under way: those
 * methods then skip the browser and still return S_OK. DragLeave and Drop both clear drop_, so the
 * next drag starts afresh.
 */
#include "dragdrop/drop_target.h"

#include <new>

#include "dragdrop/drag_data_object.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace imageroamer {

RoamerDropTarget* RoamerDropTarget::Create(HWND bin_window, IBinBrowser* browser) {
  return new (std::nothrow) RoamerDropTarget(bin_window, browser);
}

HRESULT RoamerDropTarget::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *object = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG RoamerDropTarget::AddRef() { return ++references_; }

ULONG RoamerDropTarget::Release() {
  // The count is copied to a local because the member is gone once the object has deleted itself.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT RoamerDropTarget::TakeLastFile(IDataObject* data) {
  drop_ = nullptr;
  if (data == nullptr) return -1;
  FORMATETC format{CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (FAILED(data->GetData(&format, &medium))) return -1;
  // hGlobal is read below, and that union member has a meaning only for this medium type.
  if (medium.tymed != TYMED_HGLOBAL) {
    ReleaseStgMedium(&medium);
    return -1;
  }
  // Only the last of the dropped files is taken. The medium belongs to the source's answer, so
  // it is given back as a medium, not as a drop handle.
  auto drop = static_cast<HDROP>(medium.hGlobal);
  // The index 0xFFFFFFFF asks for the number of files. With three files count is 3, and index 2 is
  // read next.
  const UINT count = DragQueryFileA(drop, 0xFFFFFFFFu, nullptr, 0);
  char path[MAX_PATH]{};
  if (count > 0) DragQueryFileA(drop, count - 1, path, sizeof path);
  ReleaseStgMedium(&medium);
  if (count == 0) return -1;
  // A refusal by the browser still counts as a file taken, so S_OK follows with drop_ null. If the
  // program's own drag is running, it is told to end.
  if (FAILED(browser_->DropEnter(&drop_, path))) {
    drop_ = nullptr;
    if (own_drag_ != nullptr) own_drag_->Cancel();
  }
  return S_OK;
}

HRESULT RoamerDropTarget::DragEnter(IDataObject* data, DWORD, POINTL, DWORD* effect) {
  if (TakeLastFile(data) != S_OK) return -1;
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT RoamerDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  // OLE reports the pointer in screen coordinates, while the browser gets them relative to the bin
  // window.
  POINT client{point.x, point.y};
  ScreenToClient(bin_window_, &client);
  if (drop_ != nullptr) browser_->DropOver(drop_, client.x, client.y);
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return S_OK;
}

HRESULT RoamerDropTarget::DragLeave() {
  if (drop_ != nullptr) browser_->DropLeave(drop_);
  drop_ = nullptr;
  return S_OK;
}

HRESULT RoamerDropTarget::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
  // A drag from another X program names its files only at the drop: the enter had none.
  if (drop_ == nullptr && data != nullptr && TakeLastFile(data) == S_OK && drop_ != nullptr)
    DragOver(key_state, point, nullptr);
  if (drop_ != nullptr) browser_->DropFile(drop_, 1);
  drop_ = nullptr;
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return S_OK;
}

}  // namespace imageroamer
