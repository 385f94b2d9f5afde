/*
 * Offers one file path as a CF_HDROP drop list and runs the drag that carries it. StartDrag stores
 * the path and enters DoDragDrop, which calls back into the same object: QueryContinueDrag decides
 * when the drag ends, and GetData builds the list for the target. FormatEnumerator announces that
 * single format, taken from DropListFormat. Both classes count references and delete themselves
 * when the count falls to zero.
 */
#include "dragdrop/drag_data_object.h"

#include <cstring>
#include <new>

#include "win/memory.h"
#include "win/shellapi.h"
#include "win/user_constants.h"

namespace imageroamer {

FORMATETC DropListFormat() { return {CLIPFORMAT(CF_HDROP), nullptr, DVASPECT_CONTENT, 0, TYMED_HGLOBAL}; }

HGLOBAL MakeDropList(const std::string& path) {
  // The DROPFILES header takes 20 bytes and three zeros end the list: a path of 8 characters needs
  // 31 bytes.
  const std::size_t size = path.size() + 23;
  HGLOBAL memory = GlobalAlloc(GMEM_DDESHARE | GMEM_ZEROINIT | GMEM_MOVEABLE, size);
  if (memory == nullptr) return nullptr;
  auto* bytes = static_cast<BYTE*>(GlobalLock(memory));
  if (bytes == nullptr) {
    GlobalFree(memory);
    return nullptr;
  }
  DROPFILES header{};
  // Offset of the first path from the start of the block; fWide FALSE says that the path is in
  // single-byte characters.
  header.pFiles = sizeof(DROPFILES);
  header.fWide = FALSE;
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, path.data(), path.size());
  // The path's NUL, the list's closing NUL and one more stay zero from the allocation.
  GlobalUnlock(memory);
  // The block now belongs to the caller; GetData passes it on in the medium.
  return memory;
}

// ---- FormatEnumerator ----

FormatEnumerator* FormatEnumerator::Create() { return new (std::nothrow) FormatEnumerator(); }

HRESULT FormatEnumerator::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IEnumFORMATETC) {
    *object = static_cast<IEnumFORMATETC*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FormatEnumerator::AddRef() { return ++references_; }

ULONG FormatEnumerator::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

// There is one format to give, so asking for 3 yields one, a fetched count of 1 and S_FALSE. The
// count is zeroed first, so that the early returns report nothing fetched.
HRESULT FormatEnumerator::Next(ULONG count, FORMATETC* formats, ULONG* fetched) {
  if (fetched != nullptr) *fetched = 0;
  if (formats == nullptr) return E_INVALIDARG;
  if (position_ >= 1 || count == 0) return S_FALSE;
  formats[0] = DropListFormat();
  if (fetched != nullptr) *fetched = 1;
  position_ = 1;
  return count == 1 ? S_OK : S_FALSE;
}

// The position may run past the single entry; Next tests for 1 or more and then answers S_FALSE.
HRESULT FormatEnumerator::Skip(ULONG count) {
  position_ += count;
  return S_OK;
}

HRESULT FormatEnumerator::Reset() {
  position_ = 0;
  return S_OK;
}

HRESULT FormatEnumerator::Clone(IEnumFORMATETC** copy) {
  if (copy == nullptr) return E_INVALIDARG;
  FormatEnumerator* clone = Create();
  if (clone == nullptr) {
    *copy = nullptr;
    return E_OUTOFMEMORY;
  }
  // Create takes no reference for the caller, so it is added here, as EnumFormatEtc does too.
  clone->AddRef();
  *copy = clone;
  return S_OK;
}

// ---- DragDataObject ----

DragDataObject* DragDataObject::Create() { return new (std::nothrow) DragDataObject(); }

// The two interfaces are separate bases, so each needs its own cast to get the right pointer.
// IUnknown goes through IDataObject every time, which keeps the object's COM identity the same.
HRESULT DragDataObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDataObject) {
    *object = static_cast<IDataObject*>(this);
  } else if (iid == IID_IDropSource) {
    *object = static_cast<IDropSource*>(this);
  } else {
    *object = nullptr;
    return E_NOINTERFACE;
  }
  AddRef();
  return S_OK;
}

ULONG DragDataObject::AddRef() { return ++references_; }

ULONG DragDataObject::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT DragDataObject::GetData(FORMATETC* format, STGMEDIUM* medium) {
  if (format == nullptr || medium == nullptr) return E_INVALIDARG;
  if (format->cfFormat != CF_HDROP) return DV_E_FORMATETC;
  // A new list is built for each call, so a target may ask repeatedly and each copy can be freed
  // by itself.
  HGLOBAL list = MakeDropList(path_);
  if (list == nullptr) return E_OUTOFMEMORY;
  medium->tymed = TYMED_HGLOBAL;
  medium->hGlobal = list;
  // Null leaves the freeing to the receiver: ReleaseStgMedium then frees the global memory.
  medium->pUnkForRelease = nullptr;
  return S_OK;
}

HRESULT DragDataObject::GetDataHere(FORMATETC*, STGMEDIUM*) { return E_NOTIMPL; }

HRESULT DragDataObject::QueryGetData(FORMATETC* format) {
  if (format == nullptr) return E_INVALIDARG;
  if (format->cfFormat != CF_HDROP) return E_FAIL;
  // Aspect and medium are bit masks, so a request naming several passes if the one offered here is
  // among them.
  if ((format->dwAspect & DVASPECT_CONTENT) == 0) return DV_E_DVASPECT;
  return (format->tymed & TYMED_HGLOBAL) != 0 ? S_OK : DV_E_TYMED;
}

HRESULT DragDataObject::GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) { return DATA_S_SAMEFORMATETC; }

HRESULT DragDataObject::SetData(FORMATETC*, STGMEDIUM*, BOOL) { return E_NOTIMPL; }

HRESULT DragDataObject::EnumFormatEtc(DWORD direction, IEnumFORMATETC** formats) {
  if (formats == nullptr) return E_INVALIDARG;
  *formats = nullptr;
  // Only formats to read are listed, as SetData accepts none. The out pointer is already null on
  // this return.
  if (direction != DATADIR_GET) return E_NOTIMPL;
  FormatEnumerator* enumerator = FormatEnumerator::Create();
  if (enumerator == nullptr) return E_OUTOFMEMORY;
  enumerator->AddRef();
  *formats = enumerator;
  return S_OK;
}

HRESULT DragDataObject::DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT DragDataObject::DUnadvise(DWORD) { return OLE_E_ADVISENOTSUPPORTED; }
HRESULT DragDataObject::EnumDAdvise(IEnumSTATDATA**) { return OLE_E_ADVISENOTSUPPORTED; }

HRESULT DragDataObject::QueryContinueDrag(BOOL escape_pressed, DWORD key_state) {
  if (cancel_) {
    // Cleared as it is used, so one request cancels one drag and not the next one made with this
    // object.
    cancel_ = false;
    return DRAGDROP_S_CANCEL;
  }
  // Tested before the button, so Escape cancels even if the button is released at the same moment.
  // Otherwise letting go of the left button drops, and holding it continues.
  if (escape_pressed) return DRAGDROP_S_CANCEL;
  if ((key_state & MK_LBUTTON) == 0) return DRAGDROP_S_DROP;
  return S_OK;
}

// Leaves the drag cursors to OLE.
HRESULT DragDataObject::GiveFeedback(DWORD) { return DRAGDROP_S_USEDEFAULTCURSORS; }

HRESULT DragDataObject::StartDrag(const char* path, DWORD allowed_effects, IDropSource* source, DWORD* effect) {
  // Must be stored before DoDragDrop, which returns only when the drag is over and has GetData
  // read path_ meanwhile.
  path_ = path != nullptr ? path : "";
  DWORD answered = 0;
  // Without a source from the caller, this object's own QueryContinueDrag and GiveFeedback steer
  // the drag.
  const HRESULT result = DoDragDrop(this, source != nullptr ? source : static_cast<IDropSource*>(this),
                                    allowed_effects, &answered);
  // An effect counts only after a real drop; a cancelled or failed drag reports 0, whatever was
  // answered.
  if (effect != nullptr) *effect = result == DRAGDROP_S_DROP ? answered : 0;
  return result;
}

}  // namespace imageroamer
