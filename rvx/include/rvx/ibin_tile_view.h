// The bin browser's drawing surface (CLSID_BinTileView, rvx_ids.h): one sprite per tile on a
// window display, tiles placed in rows that wrap at the view's right edge, scrolling, hit tests
// and a glowing enlarged copy of the highlighted tile. Only the browser creates it.
#pragma once

#include "rvx/ibin_browser.h"
#include "win/unknown.h"
#include "zxr/iwmx.h"
#include "zxr/zxr_types.h"

// {914F8441-FF2F-11CF-AB8F-0080AD1F62AD}
inline constexpr IID IID_IBinTileView{0x914F8441, 0xFF2F, 0x11CF, {0xAB, 0x8F, 0x00, 0x80, 0xAD, 0x1F, 0x62, 0xAD}};

// A tile the view made; the caller never looks inside.
struct BinTile;

// SetFlags / ClearFlags.
inline constexpr DWORD BIN_VIEW_AUTO_REFLOW = 0x04;

// TileFromPoint flags.
inline constexpr DWORD BIN_HIT_TILES = 0x01;
inline constexpr DWORD BIN_HIT_HIGHLIGHTS = 0x02;

// HideTileImage / ShowTileImage flag.
inline constexpr DWORD BIN_TILE_IMAGE = 0x01;

// The view's layers.
inline constexpr LONG BIN_LAYER_BACK = 0;
inline constexpr LONG BIN_LAYER_TILES = 2;
inline constexpr LONG BIN_LAYER_HIGHLIGHTS = 3;
inline constexpr LONG BIN_LAYER_OVERLAY = 5;

// Where the highlight sprite lies from its tile.
inline constexpr LONG BIN_HIGHLIGHT_OFFSET_X = -33;
inline constexpr LONG BIN_HIGHLIGHT_OFFSET_Y = -31;

struct BinTilePosition {
  LONG x;
  LONG y;
  LONG_PTR value;
};

// SetMargins: mask bit 1 takes the four gaps, bit 2 the four margins.
inline constexpr DWORD BIN_MARGINS_GAPS = 0x01;
inline constexpr DWORD BIN_MARGINS_EDGES = 0x02;
struct BinMargins {
  DWORD mask;
  LONG horizontalGap;
  LONG verticalGap;
  LONG horizontalSpacing;
  LONG verticalSpacing;
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};

struct IBinTileView : IUnknown {
  // -1 without a window or when the display refuses the window even with flag 4.
  virtual HRESULT Attach(HWND window, const RECT* rect, DWORD displayFlags) = 0;
  // The view owns a 24- or 32-bit buffer of the record from then on.
  virtual HRESULT SetBackground(const ZxrSurface* source) = 0;
  virtual HRESULT WindowMoved() = 0;
  virtual HRESULT NotSupportedA(DWORD_PTR a, DWORD_PTR b) = 0;
  virtual HRESULT SetFlags(DWORD bits) = 0;
  virtual HRESULT ClearFlags(DWORD bits) = 0;
  virtual HRESULT SetDisplaySize(LONG width, LONG height) = 0;
  virtual HRESULT ScrollTo(LONG x, LONG y) = 0;
  virtual HRESULT NotSupportedB(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;
  virtual HRESULT SetViewRect(const RECT* rect) = 0;
  virtual HRESULT GetLayout(BinLayout* layout) = 0;
  // The source's bits stay the caller's.
  virtual HRESULT AddTile(BinTile** tile, const ZxrSurface* source) = 0;
  virtual HRESULT RemoveTile(BinTile* tile) = 0;
  virtual HRESULT Clear() = 0;
  // *tile is null when nothing is hit; a hit in the highlight layer wins.
  virtual HRESULT TileFromPoint(LONG x, LONG y, DWORD flags, BinTile** tile) = 0;
  // Highlights the tile, or turns its highlight off when it has one.
  virtual HRESULT AddHighlight(BinTile* tile) = 0;
  virtual HRESULT RemoveHighlight(BinTile* tile) = 0;
  virtual HRESULT ClearHighlights() = 0;
  virtual HRESULT InvalidateTile(BinTile* tile) = 0;
  virtual HRESULT SetTileSource(BinTile* tile, const ZxrSurface* source) = 0;
  virtual HRESULT SetTileData(BinTile* tile, LONG_PTR value) = 0;
  virtual HRESULT GetTilePosition(BinTile* tile, BinTilePosition* position) = 0;
  virtual HRESULT MoveTileTo(BinTile* tile, LONG x, LONG y) = 0;
  virtual HRESULT InvalidateRect(const RECT* rect) = 0;
  virtual HRESULT InvalidateWindowRect(const RECT* rect) = 0;
  virtual HRESULT Compose() = 0;
  virtual HRESULT Present() = 0;
  virtual HRESULT InvalidateAll() = 0;
  virtual HRESULT HideTileImage(BinTile* tile, DWORD flags) = 0;
  virtual HRESULT ShowTileImage(BinTile* tile, DWORD flags) = 0;
  // The display with a reference added, and the overlay layer.
  virtual HRESULT GetDisplay(IWMX** display, LONG* overlayLayer) = 0;
  virtual HRESULT SetMargins(const BinMargins* margins) = 0;
};
