// The views of binsrv2's browser: each turns an item into a cell record whose content is a
// display list, sets up the flow layout for its way of arranging cells, answers where in a cell
// the pointer is and renames an item in place. Also the browser's side of that contract: its
// items, the parameters it lends its view and the host calls the view makes back. Methods in
// slot order after IUnknown's three.
#pragma once

#include <cstdint>

#include "binsrv/draw_surface.h"
#include "binsrv/flow_layout.h"
#include "binsrv/namespace_node.h"

inline constexpr IID IID_IBinItem{0x8335E671, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};
inline constexpr IID IID_IBinView{0x8335E676, 0xAB3B, 0x11CE, {0x84, 0x68, 0x00, 0x00, 0xB4, 0x68, 0x27, 0x6B}};

struct IBinView;

// What an item tells (IBinItem::GetInfo), by mask bit.
inline constexpr DWORD BIN_ITEM_POSITION = 0x01;
inline constexpr DWORD BIN_ITEM_INDEX = 0x02;
inline constexpr DWORD BIN_ITEM_PICTURE = 0x04;
inline constexpr DWORD BIN_ITEM_CAPTION = 0x08;
inline constexpr DWORD BIN_ITEM_NODE = 0x10;

struct BinItemRecord {
  DWORD mask;
  LONG x, y;                   // the cell's position
  LONG index;                  // the index number shown
  BinImageDescriptor picture;  // the class picture or the item's picon
  LONG captionShown;           // 0 for an item that shows its own picon without a caption
  INamespaceFolder* node;      // the folder's node (no reference added)
  BinChildId child;
};

// A cell as its view built it. The box places the cell in the flow; the hit rectangle and the
// content are relative to the cell. The view word is the view's own (the detail views keep
// their row's text block there, the picon views the indices of the picture and caption
// elements). A record without view has no content yet.
struct BinCellRecord {
  BinCellBox box;
  SHORT hitLeft, hitTop, hitRight, hitBottom;
  SHORT width, height;
  BinGroupRecord content;
  std::uintptr_t viewWord;
  IBinView* view;
};

// Lent by the browser to its view, which reads it on every build.
struct BinViewParams {
  LONG piconWidth;
  LONG piconHeight;
  const BinImageDescriptor* linkPicture;
  BYTE indexNumbers;
  BYTE linkMarks;
};

// BuildRecord modes and HitTest parts.
inline constexpr LONG BIN_MODE_NORMAL = 0;
inline constexpr LONG BIN_MODE_DROP_TARGET = 1;
inline constexpr LONG BIN_MODE_SELECTED = 2;
inline constexpr LONG BIN_MODE_DRAG = 3;
inline constexpr LONG BIN_PART_NONE = 0;
inline constexpr LONG BIN_PART_ROW = 1;
inline constexpr LONG BIN_PART_PICTURE = 2;
inline constexpr LONG BIN_PART_CAPTION = 3;
inline constexpr LONG BIN_PART_COMMENT = 0x86;

struct IBinItem : IUnknown {
  virtual HRESULT GetInfo(BinItemRecord* record) = 0;  // 3
  virtual HRESULT GetPictureScaled(BinImageDescriptor* destination) = 0;
  virtual HRESULT Delete() = 0;
  // 6: the node's MoveChild of this item's child id: a new name or a folder's full path.
  virtual HRESULT Move(const char* target) = 0;
  virtual HRESULT BeginRename() = 0;
  virtual HRESULT SetHidden(DWORD set, DWORD clear) = 0;
  virtual HRESULT GetNext(IBinItem** item) = 0;
  virtual HRESULT GetPrevious(IBinItem** item) = 0;
  virtual HRESULT Refresh(BYTE reclassify) = 0;
  virtual HRESULT Select() = 0;
  virtual HRESULT Deselect() = 0;
  virtual HRESULT SetDropHighlight() = 0;
  virtual HRESULT ClearDropHighlight() = 0;
  virtual BOOL IsOutOfView() = 0;
  virtual HRESULT ScrollIntoView() = 0;  // 17
};

// The browser's side for its view (a plain call table, not counted).
struct IBinViewHost {
  // The record (when given) becomes the item's, replacing and freeing its old one; the cell is
  // invalidated and the display updated in any case.
  virtual HRESULT UpdateItemRecord(IBinItem* item, const BinCellRecord* record, LONG unused) = 0;
  // Editing suppresses the browser's info tip between these two.
  virtual HRESULT BeginEditing(IBinItem* item) = 0;
  virtual HRESULT EndEditing(IBinItem* item) = 0;

 protected:
  ~IBinViewHost() = default;
};

struct IBinView : IUnknown {
  virtual HRESULT Init(IDrawSurface* draw, IFlowLayout* layout, IBinViewHost* host) = 0;  // 3
  virtual HRESULT SetViewParams(const BinViewParams* params) = 0;
  virtual HRESULT BuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) = 0;
  virtual HRESULT RebuildRecord(IBinItem* item, BinCellRecord* record, LONG mode) = 0;
  virtual HRESULT FreeRecord(BinCellRecord* record) = 0;
  virtual HRESULT BuildFirstRecord(IBinItem* item, BinCellRecord* record, LONG unused) = 0;
  virtual HRESULT HitTest(IBinItem* item, const BinCellRecord* record, LONG* part, LONG x, LONG y) = 0;
  virtual HRESULT ClickPart(IBinItem* item, BinCellRecord* record, LONG part, LONG x, LONG y) = 0;
  virtual HRESULT GetTipText(IBinItem* item, char* text, LONG size) = 0;  // 11
};
