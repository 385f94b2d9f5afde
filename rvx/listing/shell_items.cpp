/*
 * Works with the Windows shell through COM: it lists the children of a shell folder as item
 * records, resolves shortcut files to their targets, and draws an item's icon into a picture. A
 * listed record keeps its item id, which is relative to the folder it came from, so a later icon
 * request must pass that same folder. COM must already be initialized on the calling thread, since
 * nothing here does it.
 */
#include "listing/shell_items.h"

#include <cstring>
#include <new>
#include <vector>

#include "ctlkit/com_ref.h"
#include "listing/extension_code.h"
#include "norv/utf16.h"
#include "rvx/ibin_browser.h"
#include "win/com.h"
#include "win/crt.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/storage.h"
#include "win/user_icon.h"

namespace rvx {

namespace {

// The shell answers in one of three forms, and name changes only when true is returned. Text is
// held to MAX_PATH - 1 bytes, so that ShortName's split buffers can hold its parts.
bool NameOf(IShellFolder* folder, LPCITEMIDLIST item, DWORD kind, std::string& name) {
  STRRET text{};
  if (folder->GetDisplayNameOf(item, kind, &text) != S_OK) return false;
  switch (text.uType) {
    case STRRET_WSTR: {
      std::u16string wide;
      for (const char16_t* c = text.pOleStr; c != nullptr && *c != 0; ++c) wide.push_back(*c);
      CoTaskMemFree(text.pOleStr);
      name = norv::platform::utf8_from_utf16(wide);
      if (name.size() >= MAX_PATH) name.resize(MAX_PATH - 1);
      return true;
    }
    // The text lies inside the item id itself, uOffset bytes from its start.
    case STRRET_OFFSET: {
      const auto* bytes = reinterpret_cast<const char*>(item);
      name = std::string(bytes + text.uOffset, strnlen(bytes + text.uOffset, MAX_PATH - 1));
      return true;
    }
    case STRRET_CSTR:
      name = std::string(text.cStr, strnlen(text.cStr, MAX_PATH - 1));
      return true;
    default:
      return false;
  }
}

// The item's name in its level: the file part of its text, else its folder part, else its drive.
std::string ShortName(const std::string& text) {
  char drive[MAX_PATH] = "", dir[MAX_PATH] = "", base[MAX_PATH] = "", ext[MAX_PATH] = "";
  _splitpath(text.c_str(), drive, dir, base, ext);
  // "C:\Photos" gives "Photos". "C:\" has no file part and a folder part of "\", so it gives "C:".
  std::string name = std::string(base) + ext;
  if (name.empty()) name = dir;
  if (name.empty() || name == "\\") name = drive;
  return name;
}

}  // namespace

bool ShellDisplayName(IShellFolder* folder, LPCITEMIDLIST item, std::string& name) {
  return NameOf(folder, item, SHGDN_FORPARSING, name) || NameOf(folder, item, SHGDN_NORMAL, name);
}

HRESULT ListShellLevel(IShellFolder* level, HWND owner, FolderListing& listing) {
  ctlkit::ComRef<IEnumIDList> items;
  if (level == nullptr || level->EnumObjects(owner, SHCONTF_FOLDERS, items.put()) != S_OK || !items) {
    return BIN_E_LIST_FOLDER;
  }
  ItemBuckets buckets;
  try {
    LPITEMIDLIST id = nullptr;
    ULONG fetched = 0;
    while (items->Next(1, &id, &fetched) == S_OK && fetched == 1) {
      // Owned at once, so that an item skipped below still frees its id.
      ShellItemId owned(id);
      // In and out: the mask asks about these two bits, and the call leaves those the item has.
      // Items with neither, which lie outside the file system, are skipped.
      ULONG attributes = SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR;
      LPCITEMIDLIST one = owned.get();
      if (level->GetAttributesOf(1, &one, &attributes) != S_OK ||
          (attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) == 0) {
        continue;
      }
      std::string text;
      if (!ShellDisplayName(level, owned.get(), text)) continue;
      auto item = std::make_unique<BinItem>();
      item->name = ShortName(text);
      item->shellItem = true;
      item->extension = ExtensionCode(item->name, true);
      item->shellId = std::move(owned);
      // Grouped by name even when it is a folder, as attributes.folder stays false for shell
      // items.
      buckets.Add(std::move(item), false);
    }
    listing.items = buckets.Join();
  } catch (const std::bad_alloc&) {
    return BIN_E_OUT_OF_MEMORY;
  }
  listing.folderCount = 0;
  return S_OK;
}

// The link object is loaded through its IPersistFile side and then read through IShellLinkA. The
// stored path is returned without a search for a moved target, as Resolve is not called.
HRESULT ResolveShortcut(const std::string& path, std::string& target) {
  ctlkit::ComRef<IShellLinkA> link;
  if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA, link.put_void())) ||
      !link) {
    return BIN_E_SHORTCUT;
  }
  ctlkit::ComRef<IPersistFile> file;
  if (link->QueryInterface(IID_IPersistFile, file.put_void()) != S_OK || !file) return BIN_E_SHORTCUT;
  const std::u16string wide = norv::platform::utf16_from_utf8(path);
  if (wide.size() >= MAX_PATH || file->Load(reinterpret_cast<LPCOLESTR>(wide.c_str()), 0) != S_OK) {
    return BIN_E_SHORTCUT;
  }
  char found[MAX_PATH] = "";
  if (link->GetPath(found, MAX_PATH, nullptr, SLGP_UNCPRIORITY) != S_OK || found[0] == '\0') {
    return BIN_E_SHORTCUT;
  }
  target = found;
  return S_OK;
}

HRESULT DrawShellIcon(IShellFolder* level, LPCITEMIDLIST item, HWND owner, const ZxrSurface& picture) {
  constexpr LONG kIcon = 32;
  // One row more than the icon's 32, because it is written back one row lower: its last row goes
  // to index 32.
  if (picture.bits == nullptr || picture.width < kIcon || picture.height < kIcon + 1) return BIN_E_ICON_DRAW;
  ctlkit::ComRef<IExtractIconA> extract;
  if (level->GetUIObjectOf(owner, 1, &item, IID_IExtractIconA, nullptr, extract.put_void()) != S_OK || !extract) {
    return BIN_E_ICON_MODULE;
  }
  char location[MAX_PATH] = "";
  int index = 0;
  UINT flags = 0;
  extract->GetIconLocation(GIL_FORSHELL, location, MAX_PATH, &index, &flags);
  HICON large = nullptr, small = nullptr;
  if (extract->Extract(location, UINT(index), &large, &small, 0x00100020) != S_OK || large == nullptr) {
    return BIN_E_ICON_MODULE;
  }
  HRESULT result = S_OK;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP dib = nullptr;
  HGDIOBJ previous = nullptr;
  void* dibBits = nullptr;
  const LONG left = (picture.width - kIcon) / 2;
  const LONG bytesPerPixel = picture.format == ZXR_FORMAT_RGB24 ? 3 : 4;
  if (dc == nullptr) {
    result = BIN_E_ICON_DC;
  } else {
    BITMAPINFO info{};
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = kIcon;
    // Negative for a top-down DIB, so that rows run downwards as the copy loops index them.
    info.bmiHeader.biHeight = -kIcon;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    dib = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &dibBits, nullptr, 0);
    if (dib == nullptr || dibBits == nullptr) {
      result = BIN_E_ICON_DIB;
    } else if ((previous = SelectObject(dc, dib)) == nullptr) {
      result = BIN_E_ICON_SELECT;
    } else {
      auto* rows = static_cast<BYTE*>(dibBits);
      // 96 bytes, already a multiple of four, so the DIB rows have no padding.
      const LONG dibStride = kIcon * 3;
      // The icon sits on the picture's own background: the area goes into the DIB first.
      for (LONG y = 0; y < kIcon; ++y) {
        const BYTE* from = picture.bits + std::ptrdiff_t(y) * picture.stride + std::ptrdiff_t(left) * bytesPerPixel;
        for (LONG x = 0; x < kIcon; ++x) {
          // In a four-byte pixel the colour starts at byte 1, hence bytesPerPixel - 3; with three
          // bytes the offset is 0.
          std::memcpy(rows + y * dibStride + x * 3, from + x * bytesPerPixel + (bytesPerPixel - 3), 3);
        }
      }
      // GDI may batch its work, so it is flushed where direct access to the bits and GDI drawing
      // meet.
      GdiFlush();
      if (!DrawIcon(dc, 0, 0, large)) {
        result = BIN_E_ICON_DRAW;
      } else {
        GdiFlush();
        // One row lower than it was taken from.
        for (LONG y = 0; y < kIcon; ++y) {
          BYTE* to = picture.bits + std::ptrdiff_t(y + 1) * picture.stride + std::ptrdiff_t(left) * bytesPerPixel;
          for (LONG x = 0; x < kIcon; ++x) {
            if (bytesPerPixel == 4) to[x * 4] = 255;
            std::memcpy(to + x * bytesPerPixel + (bytesPerPixel - 3), rows + y * dibStride + x * 3, 3);
          }
        }
      }
      // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
      SelectObject(dc, previous);
    }
  }
  if (dib != nullptr) DeleteObject(dib);
  if (dc != nullptr) DeleteDC(dc);
  // Extract handed both icons over, so they are destroyed after a failed drawing too.
  DestroyIcon(large);
  if (small != nullptr) DestroyIcon(small);
  return result;
}

}  // namespace rvx
