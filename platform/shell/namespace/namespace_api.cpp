// SHGetDesktopFolder, SHGetSpecialFolderLocation, SHGetPathFromIDListA and SHGetMalloc.
#include <malloc.h>

#include <cstring>

#include "kernel/files/special_folders.h"
#include "shell/namespace/shell_folder.h"
#include "win/shlobj.h"

namespace norv::shell {
namespace {

// Task memory as an object. It holds no state, so one object serves every caller.
class TaskAllocator final : public IMalloc {
 public:
  // Success adds no reference, since the object is never destroyed and its counts are fixed.
  HRESULT QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IMalloc) {
      *ppv = static_cast<IMalloc*>(this);
      return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // The constants only have to be non-zero: a Release that returned 0 would tell the caller that
  // the object is gone.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  void* Alloc(SIZE_T size) override { return CoTaskMemAlloc(size); }
  void* Realloc(void* block, SIZE_T size) override { return CoTaskMemRealloc(block, size); }
  void Free(void* block) override { CoTaskMemFree(block); }
  // The result may exceed the size asked for, because malloc rounds blocks up. The call is valid
  // only for blocks of the malloc heap, so CoTaskMemAlloc has to draw from it.
  SIZE_T GetSize(void* block) override { return block ? malloc_usable_size(block) : SIZE_T(-1); }
  // -1 is IMalloc's answer for "cannot tell".
  int DidAlloc(void*) override { return -1; }
  void HeapMinimize() override {}
};

TaskAllocator g_allocator;

}  // namespace
}  // namespace norv::shell

using namespace norv::shell;
using norv::platform::SpecialFolder;

HRESULT SHGetMalloc(IMalloc** allocator) {
  if (!allocator) return E_INVALIDARG;
  *allocator = &g_allocator;
  return S_OK;
}

HRESULT SHGetDesktopFolder(IShellFolder** folder) {
  if (!folder) return E_INVALIDARG;
  *folder = desktop_folder();
  return *folder ? S_OK : E_OUTOFMEMORY;
}

HRESULT SHGetSpecialFolderLocation(HWND owner, int csidl, LPITEMIDLIST* list) {
  if (!list) return E_INVALIDARG;
  *list = nullptr;
  // For CSIDL_DESKTOP this stays empty, and the empty list is the desktop itself. Other folders go
  // through their path, each component of which must exist on disk. The caller frees the list.
  std::vector<ShellItem> items;
  if (csidl == CSIDL_DRIVES) {
    items.push_back(ShellItem{ItemKind::drives, 0, 0, 0, 0, {}});
  } else if (csidl != CSIDL_DESKTOP) {
    char path[MAX_PATH];
    if (!SHGetSpecialFolderPathA(owner, path, csidl, FALSE)) {
      DWORD error = GetLastError();
      return error == ERROR_INVALID_PARAMETER ? E_INVALIDARG : HRESULT_FROM_WIN32(error);
    }
    DWORD error = ERROR_SUCCESS;
    auto found = items_for_path(path, &error);
    if (!found) return HRESULT_FROM_WIN32(error);
    items = std::move(*found);
  }
  *list = make_item_list(items);
  return *list ? S_OK : E_OUTOFMEMORY;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!path) return FALSE;
  path[0] = '\0';
  auto items = read_item_list(list);
  if (!items) return FALSE;
  std::optional<std::string> text;
  if (items->empty()) {
    text = desktop_path();
  } else {
    // The last item is split off because it may be a file, which walk refuses; only the items
    // before it must be folders.
    ShellItem last = items->back();
    items->pop_back();
    auto parent = walk(Location{Location::Kind::desktop, {}}, *items);
    if (parent) text = item_path(*parent, last);
  }
  // The caller's buffer must hold MAX_PATH (260) bytes, so with the ending zero a path may have at
  // most 259.
  if (!text || text->size() >= MAX_PATH) return FALSE;
  std::memcpy(path, text->c_str(), text->size() + 1);
  return TRUE;
}
