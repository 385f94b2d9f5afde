// BinTileView: the browser's tiles as sprites of a window display. One lock keeps the tile list
// and highlights whole while the browser's picon thread adds and updates tiles and the host's
// thread hit-tests, highlights and scrolls.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "rvx/ibin_tile_view.h"
#include "zxr/izxr.h"

struct BinTile {
  WmxSprite* sprite = nullptr;
  ZxrSurface source{};  // the caller's bits
  WmxSprite* highlightSprite = nullptr;
  ZxrSurface highlight{};              // 32-bit, over `highlightBits`
  std::vector<BYTE> highlightBits;
  LONG highlightX = BIN_HIGHLIGHT_OFFSET_X;
  LONG highlightY = BIN_HIGHLIGHT_OFFSET_Y;
  LONG_PTR value = 0;
  bool hidden = false;
};

namespace rvx {

class BinTileViewObject final : public IBinTileView {
 public:
  // A new object with reference count 0, or null when there is no memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Attach(HWND window, const RECT* rect, DWORD displayFlags) override;
  HRESULT SetBackground(const ZxrSurface* source) override;
  HRESULT WindowMoved() override;
  HRESULT NotSupportedA(DWORD_PTR a, DWORD_PTR b) override;
  HRESULT SetFlags(DWORD bits) override;
  HRESULT ClearFlags(DWORD bits) override;
  HRESULT SetDisplaySize(LONG width, LONG height) override;
  HRESULT ScrollTo(LONG x, LONG y) override;
  HRESULT NotSupportedB(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) override;
  HRESULT SetViewRect(const RECT* rect) override;
  HRESULT GetLayout(BinLayout* layout) override;
  HRESULT AddTile(BinTile** tile, const ZxrSurface* source) override;
  HRESULT RemoveTile(BinTile* tile) override;
  HRESULT Clear() override;
  HRESULT TileFromPoint(LONG x, LONG y, DWORD flags, BinTile** tile) override;
  HRESULT AddHighlight(BinTile* tile) override;
  HRESULT RemoveHighlight(BinTile* tile) override;
  HRESULT ClearHighlights() override;
  HRESULT InvalidateTile(BinTile* tile) override;
  HRESULT SetTileSource(BinTile* tile, const ZxrSurface* source) override;
  HRESULT SetTileData(BinTile* tile, LONG_PTR value) override;
  HRESULT GetTilePosition(BinTile* tile, BinTilePosition* position) override;
  HRESULT MoveTileTo(BinTile* tile, LONG x, LONG y) override;
  HRESULT InvalidateRect(const RECT* rect) override;
  HRESULT InvalidateWindowRect(const RECT* rect) override;
  HRESULT Compose() override;
  HRESULT Present() override;
  HRESULT InvalidateAll() override;
  HRESULT HideTileImage(BinTile* tile, DWORD flags) override;
  HRESULT ShowTileImage(BinTile* tile, DWORD flags) override;
  HRESULT GetDisplay(IWMX** display, LONG* overlayLayer) override;
  HRESULT SetMargins(const BinMargins* margins) override;

 private:
  BinTileViewObject();
  ~BinTileViewObject();

  using Lock = std::lock_guard<std::recursive_mutex>;

  void Place(BinTile& tile, LONG width, LONG height, bool moveExisting);
  void Reflow();
  // The scroll after the clamping rules; the second rule wins for content smaller than the view.
  void Clamp(LONG& x, LONG& y) const;
  // The tile layer, layers 1 to 3 and the overlay follow a new scroll.
  void ApplyScroll(LONG x, LONG y);
  HRESULT BuildHighlight(BinTile& tile);
  void DropHighlight(BinTile& tile);
  BinTile* TileOfSprite(WmxSprite* sprite) const;
  void FreeBackground();

  std::atomic<ULONG> references_{0};
  std::recursive_mutex lock_;
  HWND window_ = nullptr;
  RECT display_{};
  RECT view_{};
  RECT content_{};
  LONG scrollX_ = 0;
  LONG scrollY_ = 0;
  IZXR* raster_ = nullptr;
  IWMX* wmx_ = nullptr;
  bool autoReflow_ = false;
  ZxrSurface backSource_{};
  WmxSprite* backSprite_ = nullptr;
  std::vector<std::unique_ptr<BinTile>> tiles_;  // oldest first
  LONG nextX_ = 0;
  LONG nextY_ = 0;
  LONG horizontalGap_ = 2;
  LONG verticalGap_ = 2;
  LONG horizontalSpacing_ = 2;
  LONG verticalSpacing_ = 2;
  LONG leftMargin_ = 0;
  LONG topMargin_ = 0;
  LONG rightMargin_ = 0;
  LONG bottomMargin_ = 0;
  std::vector<BinTile*> highlights_;
};

}  // namespace rvx
