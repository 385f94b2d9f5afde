/*
 * Lets files dragged in from other programs be dropped on the browser control, by turning OLE's
 * drop-target calls into the control's external drag. DragEnter begins that drag and sets active_;
 * DragOver and Drop leave the control alone unless it is set, and DragLeave, Drop or the
 * destructor ends the drag. The effects the source permits are kept in allowed_, and the answer is
 * worked out from them and the key state.
 */
#include "browser_drop_target.h"

#include <string>

#include "win/memory.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace binbrowse {
namespace {

FORMATETC FileListFormat() { return FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL}; }

// The dragged files' paths, each followed by a NUL, as the control takes them; empty when the
// data holds no file list or the list is empty.
std::string DroppedPaths(IDataObject* data) {
  FORMATETC format = FileListFormat();
  STGMEDIUM medium{};
  if (data == nullptr || FAILED(data->GetData(&format, &medium))) return {};
  std::string paths;
  if (void* locked = GlobalLock(medium.hGlobal); locked != nullptr) {
    const auto drop = static_cast<HDROP>(locked);
    const UINT count = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char file[MAX_PATH] = {};
      if (DragQueryFileA(drop, i, file, sizeof file) == 0) continue;
      paths += file;
      // The separators are part of the data: files named a and b give four bytes, so the length
      // has to be passed along with the pointer.
      paths += '\0';
    }
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return paths;
}

}  // namespace

// Ctrl+Shift asks for a link, Shift for a move, and Ctrl or no key for a copy. If the source does
// not allow that, the first allowed of copy, move and link is used: Ctrl+Shift with copy and move
// allowed gives a copy.
LONG DropModeFor(DWORD key_state, DWORD allowed) {
  const bool control = (key_state & MK_CONTROL) != 0, shift = (key_state & MK_SHIFT) != 0;
  const LONG wanted = control && shift ? kDropLink : shift ? kDropMove : kDropCopy;
  if ((EffectOfMode(wanted) & allowed) != 0) return wanted;
  for (LONG mode : {kDropCopy, kDropMove, kDropLink})
    if ((EffectOfMode(mode) & allowed) != 0) return mode;
  return kDropNone;
}

DWORD EffectOfMode(LONG mode) {
  switch (mode) {
    case kDropCopy: return DROPEFFECT_COPY;
    case kDropMove: return DROPEFFECT_MOVE;
    case kDropLink: return DROPEFFECT_LINK;
    default: return DROPEFFECT_NONE;
  }
}

BrowserDropTarget::BrowserDropTarget(HWND window, IBinBrowserControl* browser) : window_(window), browser_(browser) {
  browser_->AddRef();
}

BrowserDropTarget::~BrowserDropTarget() {
  // The drag must end while the reference to the browser is still held.
  if (active_) browser_->EndExternalDrag();
  browser_->Release();
}

HRESULT BrowserDropTarget::QueryInterface(const IID& iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDropTarget) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG BrowserDropTarget::Release() {
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

POINT BrowserDropTarget::ClientPoint(POINTL screen) const {
  POINT point{screen.x, screen.y};
  ScreenToClient(window_, &point);
  return point;
}

HRESULT BrowserDropTarget::DragEnter(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  // The effect is both input and output: what the source permits must be saved before it is
  // overwritten with the refusal that the early returns leave in place.
  allowed_ = *effect;
  *effect = DROPEFFECT_NONE;
  if (active_) browser_->EndExternalDrag();
  active_ = false;
  // A drag from another X program names its files only when it drops them: a file list that is
  // still empty is taken, and read again at the drop.
  FORMATETC format = FileListFormat();
  if (data == nullptr || data->QueryGetData(&format) != S_OK) return S_OK;
  const std::string paths = DroppedPaths(data);
  const char* kept = nullptr;
  if (FAILED(browser_->BeginExternalDrag(&kept, paths.data(), LONG(paths.size())))) return S_OK;
  active_ = true;
  return DragOver(key_state, point, effect);
}

HRESULT BrowserDropTarget::DragOver(DWORD key_state, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  if (!active_) return S_OK;
  const POINT at = ClientPoint(point);
  if (FAILED(browser_->ExternalDragOver(0, at.x, at.y))) return S_OK;
  *effect = EffectOfMode(DropModeFor(key_state, allowed_));
  return S_OK;
}

HRESULT BrowserDropTarget::DragLeave() {
  if (active_) browser_->EndExternalDrag();
  active_ = false;
  return S_OK;
}

HRESULT BrowserDropTarget::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
  if (effect == nullptr) return E_INVALIDARG;
  if (*effect != DROPEFFECT_NONE) allowed_ = *effect;
  *effect = DROPEFFECT_NONE;
  if (!active_) return S_OK;
  const LONG mode = DropModeFor(key_state, allowed_);
  const POINT at = ClientPoint(point);
  const std::string paths = DroppedPaths(data);
  const char* kept = nullptr;
  // Begins the drag again with the names read just now, since DragEnter may have had none; here an
  // empty list is a failure.
  last_drop_result_ = paths.empty() ? E_FAIL : browser_->BeginExternalDrag(&kept, paths.data(), LONG(paths.size()));
  if (SUCCEEDED(last_drop_result_)) last_drop_result_ = browser_->ExternalDragOver(0, at.x, at.y);
  // With no permitted mode the drop is skipped without an error, and the effect stays
  // DROPEFFECT_NONE.
  if (SUCCEEDED(last_drop_result_) && mode != kDropNone) last_drop_result_ = browser_->ExternalDrop(0, mode);
  browser_->EndExternalDrag();
  active_ = false;
  // A failed drop still returns S_OK. It shows in last_drop_result_ and in the effect, which stays
  // none so that the source does not delete its files after a move that did not happen.
  if (SUCCEEDED(last_drop_result_)) *effect = EffectOfMode(mode);
  return S_OK;
}

}  // namespace binbrowse
