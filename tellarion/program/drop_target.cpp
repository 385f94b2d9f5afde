#include "program/drop_target.h"

#include <cstring>
#include <string>

#include "program/tellarion_program.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "win/crt.h"
#include "win/guid.h"
#include "win/memory.h"
#include "win/shellapi.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {

namespace {

// The first dropped file's path; empty when the data holds no file list.
std::string FirstDroppedFile(IDataObject* data, HRESULT* result) {
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  *result = data->GetData(&format, &medium);
  if (FAILED(*result)) return {};
  std::string path;
  if (void* locked = GlobalLock(medium.hGlobal); locked != nullptr) {
    char file[MAX_PATH] = {};
    if (DragQueryFileA(static_cast<HDROP>(locked), 0, file, sizeof file) > 0) path = file;
    GlobalUnlock(medium.hGlobal);
  }
  ReleaseStgMedium(&medium);
  return path;
}

bool IsShortcut(const std::string& path) {
  return path.size() >= 4 && _stricmp(path.c_str() + path.size() - 4, ".lnk") == 0;
}

LPARAM ClientLParam(HWND window, POINTL screen) {
  POINT p{screen.x, screen.y};
  ScreenToClient(window, &p);
  return MAKELPARAM(p.x, p.y);
}

}  // namespace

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

HRESULT TellarionDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (data == nullptr || effect == nullptr) return E_INVALIDARG;
  *effect = DROPEFFECT_NONE;
  std::string path = FirstDroppedFile(data, &last_get_data_);
  if (FAILED(last_get_data_) || path.empty()) return S_OK;
  if (IsShortcut(path)) {
    std::string target;
    if (FAILED(program_.ResolveShortcut(path.c_str(), &target)) || target.empty()) return S_OK;
    path = target;
  }
  const int kind = ClassifyContentFile(path.c_str());
  if (kind == kContentUnknown || kind == kContentNoFile) return S_OK;
  ItemDrag& drag = program_.item_drag();
  if (!drag.started) {
    SetForegroundWindow(program_.main_hwnd());
    UpdateWindow(program_.main_hwnd());
  }
  previous_ = current_ = POINT{point.x, point.y};
  drag.SetFile(path.c_str());
  drag.button_down = true;
  drag.from_bin = false;
  drag.from_storyboard = false;
  drag.from_outside = true;
  *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT TellarionDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  const int kind = program_.item_drag().kind;
  if (kind == kContentUnknown || kind == kNoDraggedKind) {
    if (effect != nullptr) *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  if (point.x != previous_.x || point.y != previous_.y) {
    current_ = POINT{point.x, point.y};
    program_.MoveItemDrag(program_.main_hwnd(), WM_MOUSEMOVE, 0, ClientLParam(program_.main_hwnd(), point));
    previous_ = current_;
  }
  if (effect != nullptr) *effect = DROPEFFECT_LINK;
  return S_OK;
}

HRESULT TellarionDropTarget::DragLeave() {
  program_.EndItemDrag(program_.main_hwnd(), WM_LBUTTONUP, 0, 0);
  if (auto* board = dynamic_cast<StoryboardCtrl*>(program_.storyboard()); board != nullptr) board->CloseGap(false);
  program_.item_drag().ForgetOutsideFile();
  return S_OK;
}

HRESULT TellarionDropTarget::Drop(IDataObject*, DWORD, POINTL point, DWORD* effect) {
  const bool show_file = program_.item_drag().kind == kContentShow;
  program_.EndItemDrag(program_.main_hwnd(), WM_LBUTTONUP, 0, ClientLParam(program_.main_hwnd(), point));
  if (show_file) program_.RefreshShowTile();
  program_.item_drag().ForgetOutsideFile();
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return DRAGDROP_S_DROP;
}

}  // namespace tellarion::app
