// Things dropped on a control through OLE drag and drop reach the host as dropped files: a
// dragged picture object by its path, a host that is a drop target itself directly, and files
// (CF_HDROP) as their drop handle. The handles passed for an OLE drop live for the call only.
#include <cstring>

#include "ctlkit/control_base.h"
#include "win/memory.h"
#include "win/user_constants.h"

namespace ctlkit {

namespace {

// A drop block for one path: header, the name, its zero and the list's closing zero.
constexpr std::size_t kPathRoom = 260;
constexpr std::size_t kDropBlockSize = sizeof(DROPFILES) + kPathRoom + 1;
static_assert(kDropBlockSize == 281);

}  // namespace

HRESULT NorvControl::DragEnter(IDataObject*, DWORD, POINTL, DWORD*) { return attributes_.refuse_drops ? E_NOTIMPL : S_OK; }
HRESULT NorvControl::DragOver(DWORD, POINTL, DWORD*) { return attributes_.refuse_drops ? E_NOTIMPL : S_OK; }
HRESULT NorvControl::DragLeave() { return attributes_.refuse_drops ? E_NOTIMPL : S_OK; }

HRESULT NorvControl::DropPictureFile(INorvPictureFile* file, IDataObject* data, DWORD* effect) {
  char path[kPathRoom + 1] = {};
  file->GetPath(path);
  // The name and both zeros must fit the block, whatever the object wrote.
  path[kPathRoom - 1] = '\0';
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, kDropBlockSize);
  if (block == nullptr) return E_OUTOFMEMORY;
  auto* bytes = static_cast<std::uint8_t*>(GlobalLock(block));
  DROPFILES header{};
  header.pFiles = sizeof(DROPFILES);
  std::memcpy(bytes, &header, sizeof header);
  std::memcpy(bytes + sizeof header, path, std::strlen(path));
  GlobalUnlock(block);
  const HRESULT result = notify_->OnDropFiles(static_cast<INorvControl*>(this), reinterpret_cast<HDROP>(block), data);
  GlobalFree(block);
  if (effect != nullptr) *effect = DROPEFFECT_COPY;
  return result;
}

HRESULT NorvControl::Drop(IDataObject* data, DWORD key_state, POINTL point, DWORD* effect) {
  if (attributes_.refuse_drops || notify_ == nullptr) return E_NOTIMPL;
  INorvPictureFile* file = nullptr;
  if (data != nullptr && SUCCEEDED(data->QueryInterface(IID_INorvPictureFile, reinterpret_cast<void**>(&file))) &&
      file != nullptr) {
    const HRESULT result = DropPictureFile(file, data, effect);
    file->Release();
    return result;
  }
  IDropTarget* host_target = nullptr;
  if (SUCCEEDED(notify_->QueryInterface(IID_IDropTarget, reinterpret_cast<void**>(&host_target))) && host_target) {
    const HRESULT result = host_target->Drop(data, key_state, point, effect);
    host_target->Release();
    return result;
  }
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  HDROP drop = nullptr;
  const bool got = data != nullptr && data->QueryGetData(&format) == S_OK && data->GetData(&format, &medium) == S_OK;
  if (got) drop = reinterpret_cast<HDROP>(medium.hGlobal);
  const HRESULT result = notify_->OnDropFiles(static_cast<INorvControl*>(this), drop, data);
  if (got) ReleaseStgMedium(&medium);
  return result;
}

}  // namespace ctlkit
