// The namespace nodes' interfaces of binsrv2 as the picon store reaches them: the item form of a
// node (INamespaceNode, whose GetInfo fills the item information record), its storage path
// (INamespaceStorage) and the desktop's icons (IDesktopIcon). Methods in slot order after
// IUnknown's three.
#pragma once

#include "binsrv/bitmap_surface.h"
#include "win/types.h"

inline constexpr IID IID_INamespaceNode{0x8335E692, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_INamespaceStorage{0x8335E696, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IDesktopIcon{0x8335E698, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

// Fields of the item information record, by mask bit.
inline constexpr DWORD BIN_INFO_NAME = 0x01;
inline constexpr DWORD BIN_INFO_TIMES = 0x02;
inline constexpr DWORD BIN_INFO_TOTAL_BYTES = 0x04;
inline constexpr DWORD BIN_INFO_FLAGS = 0x08;
inline constexpr DWORD BIN_INFO_IDENTIFIER = 0x10;
inline constexpr DWORD BIN_INFO_SIZE = 0x20;
inline constexpr DWORD BIN_INFO_KIND = 0x40;
inline constexpr DWORD BIN_INFO_FREE_BYTES = 0x100;

inline constexpr DWORD BIN_ITEM_DRIVE = 4;
inline constexpr DWORD BIN_ITEM_FOLDER = 5;
inline constexpr DWORD BIN_ITEM_FILE = 29;

// The item information record: the wanted fields in `mask` (0 asks for the supported mask),
// then the fields. `name` may be null (then the node's own text is given).
struct BinItemInfo {
  DWORD mask;
  DWORD kind;
  char* name;
  DWORD nameSize;
  DWORD flags;
  char identifier[MAX_PATH + 8];
  ULONGLONG size;
  FILETIME created;
  FILETIME written;
  ULONGLONG totalBytes;
  ULONGLONG freeBytes;
};

struct IBinMessageSite;

// The item form of a node; file and link nodes answer most slots with "not supported".
struct INamespaceNode : IUnknown {
  virtual HRESULT Locate(const char* path, INamespaceNode** node) = 0;
  virtual HRESULT OpenChild(const char* name, INamespaceNode** node) = 0;
  virtual HRESULT CreateFolder(const char* name, LONG kind, INamespaceNode** node) = 0;
  virtual HRESULT GetInfo(BinItemInfo* info) = 0;
  virtual HRESULT EnumChildren(LONG start, INamespaceNode** nodes, LONG* count) = 0;
  virtual HRESULT EnumParents(INamespaceNode** nodes, LONG* count) = 0;
  virtual HRESULT FreeEnumerated(INamespaceNode** nodes, LONG count) = 0;
  virtual HRESULT DeleteChildren(INamespaceNode** nodes, LONG count, IBinMessageSite* site) = 0;
  virtual HRESULT DeleteChild(INamespaceNode* node, IBinMessageSite* site) = 0;
  virtual HRESULT MoveChild(const char* name, INamespaceNode* target) = 0;
  virtual HRESULT Reserved() = 0;
  virtual HRESULT GetChildInfo(INamespaceNode* child, BinItemInfo* info) = 0;
  virtual HRESULT CreateChild(const char* name, INamespaceNode** node) = 0;
};
using INamespaceFolder = INamespaceNode;

struct INamespaceStorage : IUnknown {
  // The item's full Windows path ("C:\Pictures\a.jpg") into a buffer of MAX_PATH characters.
  virtual HRESULT GetStorePath(char* path) = 0;
  virtual HRESULT GetPath(char* path) = 0;
  virtual HRESULT Reserved() = 0;
};

struct IDesktopIcon : IUnknown {
  // The item's shell icon as a picture (24-bit or 32-bit) in a buffer the caller then owns
  // (freed with the drawing surface's FreeBuffer); `flag` is the picon store's.
  virtual HRESULT GetIconBitmap(BinImageDescriptor* picture, LONG flag) = 0;
  virtual HRESULT GetIconSize(LONG* width, LONG* height) = 0;
};
