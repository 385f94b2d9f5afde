// IPiconStore: the picons (24-bit pictures) of the browser's items, made from each item's file
// by its type and kept compressed in one cache file per drive, "\Program Files\Norv\Cache\Icons",
// whose storage "root" holds one storage per folder level and one stream per item; and small
// per-item data streams of the browser in the same file. Methods in slot order after IUnknown's
// three; every call runs under the store's lock.
#pragma once

#include "binsrv/namespace_node.h"

// GetPicon's successes.
inline constexpr HRESULT PICON_S_CACHED = 0;
inline constexpr HRESULT PICON_S_MADE_NOT_CACHED = 3;
inline constexpr HRESULT PICON_S_MADE = 4;
// Failures.
inline constexpr HRESULT PICON_E_NO_MANAGER = static_cast<HRESULT>(0x80000001u);
inline constexpr HRESULT PICON_E_NO_LOOK = static_cast<HRESULT>(0x80000002u);
inline constexpr HRESULT PICON_E_NO_DRAW_SURFACE = static_cast<HRESULT>(0x80000003u);
inline constexpr HRESULT PICON_E_CANNOT_LOAD = static_cast<HRESULT>(0x80000004u);
inline constexpr HRESULT PICON_E_NO_LOOK_FILE = static_cast<HRESULT>(0x80000005u);
inline constexpr HRESULT PICON_E_NO_LOOK_PICON = static_cast<HRESULT>(0x80000006u);
inline constexpr HRESULT PICON_E_STORAGE = static_cast<HRESULT>(0x8000000Du);
inline constexpr HRESULT PICON_E_NO_PICON_STREAM = static_cast<HRESULT>(0x8000000Eu);
inline constexpr HRESULT PICON_E_CACHE_FILE = static_cast<HRESULT>(0x8000000Fu);
inline constexpr HRESULT PICON_E_NO_PICONS = static_cast<HRESULT>(0x80000018u);
inline constexpr HRESULT PICON_E_UNREADABLE = static_cast<HRESULT>(0x80000019u);
inline constexpr HRESULT PICON_E_NO_BITMAP_SURFACE = static_cast<HRESULT>(0x8000001Du);

struct IPiconStore : IUnknown {
  // 3: makes the look object, a bitmap surface and a drawing surface.
  virtual HRESULT Init() = 0;
  // 4-6: not supported (E_FAIL).
  virtual HRESULT Reserved1() = 0;
  virtual HRESULT Reserved2() = 0;
  virtual HRESULT Reserved3() = 0;
  // 7: writes the waiting picons and closes the cache file.
  virtual HRESULT CloseCache() = 0;
  // 8: the item's picon at the picture's size (type 1; null bits: a buffer is made with the
  // drawing surface's CreateBuffer and the caller owns it; rows width x 3 bytes apart).
  // *created becomes 1 when the picon came from the item's file.
  virtual HRESULT GetPicon(IUnknown* node, BinImageDescriptor* picture, BYTE* created) = 0;
  // 9, 10: a named data stream of the item's folder in the cache file, written whole (replacing
  // an older one) or read up to *size bytes; *size becomes the bytes moved.
  virtual HRESULT PutItemStream(IUnknown* node, const char* name, const BYTE* data, DWORD* size) = 0;
  virtual HRESULT GetItemStream(IUnknown* node, const char* name, BYTE* data, DWORD* size) = 0;
};
