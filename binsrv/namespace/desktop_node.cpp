/*
 * Shows the shell's desktop namespace as a tree of nodes. A node keeps its parent shell folder and
 * its item list, from which the constructor reads name and attributes once; icons and paths are
 * asked of the parent when needed. The root has no parent and holds the desktop folder directly.
 * EnumChildren binds the node's own folder on first use and creates the child nodes, each owning
 * its item and a reference to the folder it came from.
 */
#include "namespace/desktop_node.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "draw/buffers.h"
#include "win/bitmap.h"
#include "win/com.h"
#include "win/gdi.h"
#include "win/nls.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/user_icon.h"

namespace binsrv {

namespace {

constexpr DWORD kSupported = BIN_INFO_NAME | BIN_INFO_FLAGS | BIN_INFO_KIND;

// A name the shell handed back, as text of at most `size` - 1 bytes.
bool text_of(STRRET& name, LPCITEMIDLIST item, char* text, int size) {
  switch (name.uType) {
    case STRRET_CSTR:
      std::snprintf(text, std::size_t(size), "%s", name.cStr);
      return true;
    case STRRET_WSTR: {
      // Yields 0 when the text does not fit, which is reported as failure. The shell's string
      // belongs to the caller, so it is freed on either outcome.
      const int made = WideCharToMultiByte(CP_ACP, 0, name.pOleStr, -1, text, size, nullptr, nullptr);
      CoTaskMemFree(name.pOleStr);
      text[size - 1] = '\0';
      return made > 0;
    }
    case STRRET_OFFSET:
      // The offset counts bytes from the start of the item list, so the name lies inside the item
      // itself.
      std::snprintf(text, std::size_t(size), "%s", reinterpret_cast<const char*>(item) + name.uOffset);
      return true;
    default: return false;
  }
}

// The icon drawn over black and over white: the difference gives each pixel's opacity.
bool draw_icon(HICON icon, int width, int height, std::vector<BYTE>& pixels) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  // A negative height makes the rows run from top to bottom, the order in which GetIconBitmap
  // copies them.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return false;
  void* bits = nullptr;
  const HBITMAP section = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool drawn = section != nullptr && bits != nullptr;
  const std::size_t size = std::size_t(width) * std::size_t(height) * 4;
  std::vector<BYTE> black(size), white(size);
  if (drawn) {
    const HGDIOBJ previous = SelectObject(dc, section);
    for (std::vector<BYTE>* over : {&black, &white}) {
      std::memset(bits, over == &black ? 0x00 : 0xFF, size);
      drawn = drawn && DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
      // GDI may batch its drawing, so it must be flushed before the section's memory is read
      // directly.
      GdiFlush();
      std::memcpy(over->data(), bits, size);
    }
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, previous);
  }
  if (section != nullptr) DeleteObject(section);
  DeleteDC(dc);
  if (!drawn) return false;
  pixels.resize(size);
  for (std::size_t at = 0; at < size; at += 4) {
    // Measured on green alone. A pixel showing 100 over black and 227 over white has opacity 255 -
    // 127 = 128; an opaque one shows the same on both and gets 255. The colour kept is the one
    // over black, so it is already multiplied by the opacity.
    const int alpha = 255 - std::clamp(int(white[at + 1]) - int(black[at + 1]), 0, 255);
    for (int c = 0; c < 3; ++c) pixels[at + std::size_t(c)] = black[at + std::size_t(c)];
    pixels[at + 3] = BYTE(alpha);
  }
  return true;
}

}  // namespace

INamespaceFolder* DesktopNode::MakeDesktop() {
  IShellFolder* desktop = nullptr;
  if (SHGetDesktopFolder(&desktop) != S_OK || desktop == nullptr) return nullptr;
  auto* node = new (std::nothrow) DesktopNode(nullptr, nullptr, desktop);
  // The node takes over the desktop reference, so it is released here only when there is no node
  // to do it.
  if (node == nullptr) desktop->Release();
  return node;
}

// Takes ownership of both folder references and the item; the destructor gives them back, so
// callers must not release them after success.
DesktopNode::DesktopNode(IShellFolder* parent, LPITEMIDLIST item, IShellFolder* own)
    : parent_(parent), item_(item), own_(own) {
  if (parent_ == nullptr) {
    std::strcpy(name_, "Desktop");
    return;
  }
  LPCITEMIDLIST items[1] = {item_};
  // Goes in as the set of attributes asked for and comes back as those the item has. If the call
  // fails the node counts as a plain, visible file.
  ULONG attributes = SFGAO_FOLDER | SFGAO_HIDDEN | SFGAO_LINK | SFGAO_READONLY;
  attributes_ = parent_->GetAttributesOf(1, items, &attributes) == S_OK ? attributes : 0;
  STRRET name{};
  if (parent_->GetDisplayNameOf(item_, SHGDN_NORMAL, &name) != S_OK || !text_of(name, item_, name_, MAX_PATH))
    name_[0] = '\0';
}

DesktopNode::~DesktopNode() {
  if (listing_ != nullptr) listing_->Release();
  if (own_ != nullptr) own_->Release();
  if (item_ != nullptr) CoTaskMemFree(item_);
  if (parent_ != nullptr) parent_->Release();
}

void* DesktopNode::QueryMore(REFIID iid) {
  if (iid == IID_IDesktopIcon) return static_cast<IDesktopIcon*>(this);
  if (iid == IID_INamespaceStorage) return static_cast<INamespaceStorage*>(this);
  return nullptr;
}

// Returns a borrowed pointer: own_ keeps the reference, and whoever stores it must add one. A
// failed bind leaves own_ null, so the next call tries again.
IShellFolder* DesktopNode::Folder() {
  if (own_ == nullptr && parent_ != nullptr && (attributes_ & SFGAO_FOLDER) != 0) {
    IShellFolder* bound = nullptr;
    if (parent_->BindToObject(item_, nullptr, IID_IShellFolder, reinterpret_cast<void**>(&bound)) == S_OK)
      own_ = bound;
  }
  return own_;
}

HRESULT DesktopNode::GetInfo(BinItemInfo* info) {
  HRESULT result = S_OK;
  if (answer_supported(info, kSupported, &result)) return result;
  put_name(info, name_);
  if ((info->mask & BIN_INFO_FLAGS) != 0) {
    DWORD flags = 0;
    if ((attributes_ & SFGAO_FOLDER) != 0) flags |= BIN_FLAG_FOLDER;
    if ((attributes_ & SFGAO_HIDDEN) != 0) flags |= BIN_FLAG_HIDDEN;
    if ((attributes_ & SFGAO_LINK) != 0) flags |= BIN_FLAG_LINK;
    if ((attributes_ & SFGAO_READONLY) != 0) flags |= BIN_FLAG_READ_ONLY;
    info->flags = flags;
  }
  if ((info->mask & BIN_INFO_KIND) != 0) info->kind = (attributes_ & SFGAO_FOLDER) != 0 ? BIN_ITEM_FOLDER : BIN_ITEM_FILE;
  return S_OK;
}

HRESULT DesktopNode::EnumChildren(BinChildId* ids, LONG start, LONG* count) {
  if (ids == nullptr || count == nullptr) return E_POINTER;
  // The count carries the room in ids on entry and the number of children made on return.
  const LONG wanted = *count;
  *count = 0;
  if (start < 0) return BIN_E_NO_START;
  std::lock_guard guard(lock_);
  IShellFolder* folder = Folder();
  if (folder == nullptr) return E_FAIL;
  // The enumerator stays open between calls. Asking for 10 from 0 and then 10 from 10 simply reads
  // on; another start opens a new one and skips forward.
  if (listing_ == nullptr || start != index_) {
    if (listing_ != nullptr) listing_->Release();
    listing_ = nullptr;
    index_ = 0;
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS, &listing_) != S_OK || listing_ == nullptr)
      return E_FAIL;
    if (start > 0 && listing_->Skip(ULONG(start)) != S_OK) return BIN_E_NO_START;
    index_ = start;
  }
  LONG made = 0;
  while (made < wanted) {
    LPITEMIDLIST item = nullptr;
    ULONG fetched = 0;
    if (listing_->Next(1, &item, &fetched) != S_OK || fetched != 1 || item == nullptr) {
      listing_->Release();
      listing_ = nullptr;
      break;
    }
    // Counts items taken from the enumerator, including one whose node could not be allocated, so
    // index_ keeps step with it.
    ++index_;
    // This reference becomes the child's parent_; if the child cannot be made, it and the item are
    // given back below.
    folder->AddRef();
    auto* child = new (std::nothrow) DesktopNode(folder, item, nullptr);
    if (child == nullptr) {
      folder->Release();
      CoTaskMemFree(item);
      continue;
    }
    ids[made++] = children_.Add(child);
  }
  *count = made;
  // A short batch still returns S_OK; the end is reported only by a call that wanted children and
  // got none.
  return made > 0 || wanted <= 0 ? S_OK : BIN_S_ENUM_END;
}

HRESULT DesktopNode::GetIconSize(LONG* width, LONG* height) {
  if (width == nullptr || height == nullptr) return E_POINTER;
  *width = GetSystemMetrics(SM_CXICON);
  *height = GetSystemMetrics(SM_CYICON);
  return S_OK;
}

HRESULT DesktopNode::GetIconBitmap(BinImageDescriptor* picture, LONG) {
  if (picture == nullptr) return E_POINTER;
  // The root has no parent folder that could supply its icon.
  if (parent_ == nullptr) return E_FAIL;
  IExtractIconA* extract = nullptr;
  LPCITEMIDLIST items[1] = {item_};
  if (parent_->GetUIObjectOf(nullptr, 1, items, IID_IExtractIconA, nullptr, reinterpret_cast<void**>(&extract)) != S_OK ||
      extract == nullptr)
    return E_FAIL;
  char file[MAX_PATH] = {};
  int index = 0;
  UINT flags = 0;
  HICON large = nullptr, small = nullptr;
  const bool extracted = extract->GetIconLocation(0, file, MAX_PATH, &index, &flags) == S_OK &&
                         extract->Extract(file, UINT(index), &large, &small, 0) == S_OK && large != nullptr;
  extract->Release();
  // Only the large icon is drawn, but both handles belong to the caller and each must be
  // destroyed.
  if (small != nullptr) DestroyIcon(small);
  if (!extracted) return E_FAIL;
  LONG width = 0, height = 0;
  GetIconSize(&width, &height);
  std::vector<BYTE> pixels;
  const bool drawn = width > 0 && height > 0 && draw_icon(large, width, height, pixels);
  DestroyIcon(large);
  if (!drawn) return E_FAIL;
  LONG stride = 0;
  // On success the buffer passes to the caller through the picture. Its stride may differ from
  // width * 4, hence the copy row by row.
  BYTE* bits = allocate_buffer(width, height, 4, stride);
  if (bits == nullptr) return E_OUTOFMEMORY;
  for (LONG y = 0; y < height; ++y)
    std::memcpy(bits + std::ptrdiff_t(y) * stride, &pixels[std::size_t(y) * std::size_t(width) * 4], std::size_t(width) * 4);
  *picture = {2, SHORT(width), SHORT(height), bits, stride};
  return S_OK;
}

HRESULT DesktopNode::GetStorePath(char* path) {
  if (path == nullptr) return E_POINTER;
  if (parent_ == nullptr) {
    LPITEMIDLIST desktop = nullptr;
    if (SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &desktop) != S_OK) return E_FAIL;
    // The path buffer must hold MAX_PATH characters, as this call is not told its size.
    const BOOL found = SHGetPathFromIDListA(desktop, path);
    CoTaskMemFree(desktop);
    return found ? S_OK : E_FAIL;
  }
  STRRET name{};
  char text[MAX_PATH] = {};
  // Virtual items have parsing names that begin with "::" and a class identifier; they have no
  // place in the file system, so they fail here.
  if (parent_->GetDisplayNameOf(item_, SHGDN_FORPARSING, &name) != S_OK || !text_of(name, item_, text, MAX_PATH) ||
      std::strncmp(text, "::", 2) == 0)
    return E_FAIL;
  std::memcpy(path, text, std::strlen(text) + 1);
  return S_OK;
}

HRESULT DesktopNode::GetPath(char* path) { return GetStorePath(path); }
HRESULT DesktopNode::Reserved5() { return E_FAIL; }

}  // namespace binsrv
