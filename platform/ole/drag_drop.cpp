// OLE initialisation, drop-target registration, the file data object and ReleaseStgMedium.
#include "ole/drag_drop.h"

#include <atomic>
#include <cstring>
#include <map>
#include <mutex>

#include "user/window_tree.h"
#include "win/memory.h"
#include "win/shellapi.h"

namespace norv::platform::ole {
namespace {

// Guards targets(). As function-local statics, both are built on first use and do not depend on
// the order of static initialisation.
std::mutex& targets_lock() {
  static std::mutex lock;
  return lock;
}
// Each stored pointer owns one reference, taken by RegisterDragDrop and given back by
// RevokeDragDrop.
std::map<HWND, IDropTarget*>& targets() {
  static std::map<HWND, IDropTarget*> registered;
  return registered;
}

// A data object that offers a list of paths as CF_HDROP in global memory and no other format. It
// starts with one reference, and the private destructor leaves Release as the way to destroy it.
// The paths have their own lock because they can be replaced while a drop target is asking for
// them.
class FileData final : public IDataObject {
 public:
  explicit FileData(std::vector<std::string> paths) : paths_(std::move(paths)) {}
  void set_paths(std::vector<std::string> paths) {
    std::lock_guard guard(paths_lock_);
    paths_ = std::move(paths);
  }
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (ppv == nullptr) return E_POINTER;
    if (riid != IID_IUnknown && riid != IID_IDataObject) {
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    AddRef();
    *ppv = static_cast<IDataObject*>(this);
    return S_OK;
  }
  ULONG AddRef() override { return ++references_; }
  ULONG Release() override {
    ULONG left = --references_;
    if (left == 0) delete this;
    return left;
  }
  // Builds a new block on each call: a DROPFILES header, then the paths, each closed by a zero,
  // then one more zero to end the list. Two paths of 4 characters take 5 + 5 + 1 = 11 bytes after
  // the header.
  HRESULT GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (medium == nullptr) return E_INVALIDARG;
    if (HRESULT hr = QueryGetData(format); hr != S_OK) return hr;
    std::string names;
    {
      std::lock_guard guard(paths_lock_);
      for (const auto& path : paths_) names += path + '\0';
    }
    names += '\0';
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    if (block == nullptr) return E_OUTOFMEMORY;
    auto* bytes = static_cast<char*>(GlobalLock(block));
    // The first field is the offset of the names, right behind the header. The last FALSE says
    // that they are single-byte characters.
    DROPFILES header{sizeof(DROPFILES), POINT{0, 0}, FALSE, FALSE};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + sizeof header, names.data(), names.size());
    GlobalUnlock(block);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = block;
    // Null hands the block to the receiver, whose ReleaseStgMedium then frees it with GlobalFree.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT QueryGetData(FORMATETC* format) override {
    if (format == nullptr) return E_INVALIDARG;
    if (format->cfFormat != CF_HDROP || format->dwAspect != DVASPECT_CONTENT) return DV_E_FORMATETC;
    // tymed is a set of bits, so a caller may offer other media as well.
    if (!(format->tymed & TYMED_HGLOBAL)) return DV_E_TYMED;
    return S_OK;
  }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    if (out) out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IEnumFORMATETC** formats) override {
    if (formats) *formats = nullptr;
    return E_NOTIMPL;
  }
  HRESULT DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

 private:
  ~FileData() = default;
  std::atomic<ULONG> references_{1};
  std::mutex paths_lock_;
  std::vector<std::string> paths_;
};

}  // namespace

// Climbs from the window under the point through its parents to the nearest registered one. The
// reference is added while the lock is held, so a revoke on another thread cannot free the target
// first. The caller must release it; when none is found, null is returned and *window is left as
// it was.
IDropTarget* target_at(POINT screen, HWND* window) {
  for (HWND hwnd = norv::platform::user::window_at_point(screen, true); hwnd; hwnd = GetParent(hwnd)) {
    std::lock_guard guard(targets_lock());
    if (auto found = targets().find(hwnd); found != targets().end()) {
      found->second->AddRef();
      if (window) *window = hwnd;
      return found->second;
    }
  }
  return nullptr;
}

// The caller owns the first reference. An empty path is refused because its lone zero would look
// like the end of the list in GetData; an empty list is accepted.
IDataObject* make_file_data(const std::vector<std::string>& windows_paths) {
  for (const auto& path : windows_paths)
    if (path.empty() || path.size() >= MAX_PATH) return nullptr;
  return new FileData(windows_paths);
}

// The object must come from make_file_data, as the cast is not checked. All paths are tested
// before any is stored, so a refusal keeps the old list.
bool set_file_data_paths(IDataObject* data, const std::vector<std::string>& windows_paths) {
  for (const auto& path : windows_paths)
    if (path.empty() || path.size() >= MAX_PATH) return false;
  static_cast<FileData*>(data)->set_paths(windows_paths);
  return true;
}

}  // namespace norv::platform::ole

using namespace norv::platform::ole;

HRESULT OleInitialize(LPVOID) { return CoInitialize(nullptr); }
void OleUninitialize() { CoUninitialize(); }

HRESULT RegisterDragDrop(HWND hwnd, LPDROPTARGET target) {
  if (!IsWindow(hwnd)) return DRAGDROP_E_INVALIDHWND;
  if (target == nullptr) return E_INVALIDARG;
  std::lock_guard guard(targets_lock());
  if (targets().contains(hwnd)) return DRAGDROP_E_ALREADYREGISTERED;
  target->AddRef();
  targets()[hwnd] = target;
  return S_OK;
}

// The map is searched before IsWindow is asked, so a target can still be revoked after its window
// is gone.
HRESULT RevokeDragDrop(HWND hwnd) {
  IDropTarget* target = nullptr;
  {
    std::lock_guard guard(targets_lock());
    auto found = targets().find(hwnd);
    if (found == targets().end()) return IsWindow(hwnd) ? DRAGDROP_E_NOTREGISTERED : DRAGDROP_E_INVALIDHWND;
    target = found->second;
    targets().erase(found);
  }
  // Done after the lock is let go: Release may run the target's own code, and the mutex would
  // deadlock if that code came back to register or revoke.
  target->Release();
  return S_OK;
}

// With pUnkForRelease set, that object owns the storage and only it is released; otherwise the
// medium is freed by its kind. Marking it TYMED_NULL afterwards makes a second call do nothing.
void ReleaseStgMedium(LPSTGMEDIUM medium) {
  if (medium == nullptr) return;
  if (medium->pUnkForRelease) {
    medium->pUnkForRelease->Release();
  } else {
    switch (medium->tymed) {
      case TYMED_HGLOBAL: GlobalFree(medium->hGlobal); break;
      case TYMED_FILE: CoTaskMemFree(medium->lpszFileName); break;
      case TYMED_ISTREAM: if (medium->pstm) medium->pstm->Release(); break;
      case TYMED_ISTORAGE: if (medium->pstg) medium->pstg->Release(); break;
      default: break;
    }
  }
  medium->tymed = TYMED_NULL;
  medium->pUnkForRelease = nullptr;
}
