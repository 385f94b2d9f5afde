// WmxDisplay: the window display object. It keeps geometry, sprite lists and their order; every
// pixel is drawn by its own raster object (IZXR). The sprite and composition side lives in
// wmx_sprites.cpp, wmx_compose.cpp and wmx_hit_test.cpp; binding to the window, presentation,
// the palette and full screen in wmx_binding.cpp, wmx_present.cpp, wmx_palette.cpp and
// wmx_full_screen.cpp.
#pragma once

#include <array>
#include <atomic>
#include <memory>
#include <vector>

#include "win/ddraw.h"
#include "win/gdi.h"
#include "win/sync.h"
#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/kernels/window_present.h"

struct WmxSprite {
  LONG left = 0;  // extent in layer coordinates
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
  DWORD flags = 0;
  LONG layer = 0;
  LONG width = 0;  // size before scaling
  LONG height = 0;
  LONG index = 0;  // place in the layer, 0 = back
  DWORD userValue = 0;
  ZxrSurface source{};
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float subX = 0.0f;  // sub-pixel offsets from SetSpritePositionF
  float subY = 0.0f;
  DWORD stepX = 0;  // 0.32 steps derived from the scale
  DWORD stepY = 0;
};

namespace zxr {

struct WmxLayer {
  std::vector<std::unique_ptr<WmxSprite>> sprites;  // back to front
  RECT clip{};
  LONG originX = 0;
  LONG originY = 0;
};

// A sprite that composition draws, with its place on the display (extent plus the layer
// origin, cut to the layer's clip rectangle) and the part of it that its pixels cover, which
// is what it cuts out of the sprites beneath.
struct VisibleSprite {
  WmxSprite* sprite;
  RECT place;
  RECT cover;
};

// The tile of tile mode: 256 x 256 pixels at a stride of 768 bytes.

class WmxDisplay final : public IWMX {
 public:
  // The class's creation routine for the server frame.
  static HRESULT Create(REFIID iid, void** out);

  WmxDisplay();
  ~WmxDisplay();
  WmxDisplay(const WmxDisplay&) = delete;
  WmxDisplay& operator=(const WmxDisplay&) = delete;

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT Initialize(HWND window, DWORD flags, RECT* rect, LONG pixelType, LONG width, LONG height) override;
  HRESULT SetFullScreen(DWORD flags, LONG pixelType, LONG width, LONG height) override;
  HRESULT UpdateWindowOrigin() override;
  HRESULT UpdateClientRect() override;
  HRESULT InvalidateRect(const RECT* rect) override;
  HRESULT InvalidateWindowRect(const RECT* rect) override;
  HRESULT Compose() override;
  HRESULT Present() override;
  HRESULT SpriteFromPoint(LONG* layer, WmxSprite** sprite, LONG x, LONG y) override;
  HRESULT Unsupported12(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) override;
  HRESULT Unsupported13(LONG_PTR) override;
  HRESULT SetLayerScroll(LONG layer, LONG x, LONG y) override;
  HRESULT SetLayerRect(LONG layer, const RECT* rect) override;
  HRESULT CreateSprite(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height, float scaleX,
                       float scaleY, LONG format, BYTE* bits, LONG stride, DWORD flags) override;
  HRESULT DeleteSprite(WmxSprite* sprite) override;
  HRESULT InvalidateSprite(WmxSprite* sprite) override;
  HRESULT MoveSpriteToFront(WmxSprite* sprite) override;
  HRESULT MoveSpriteToBack(WmxSprite* sprite) override;
  HRESULT MoveSpriteBackward(WmxSprite* sprite) override;
  HRESULT MoveSpriteForward(WmxSprite* sprite) override;
  HRESULT SetSpriteBits(WmxSprite* sprite, LONG format, BYTE* bits, LONG stride) override;
  HRESULT SetSpriteSize(WmxSprite* sprite, LONG width, LONG height) override;
  HRESULT SetSpriteScale(WmxSprite* sprite, float scaleX, float scaleY) override;
  HRESULT SetSpritePosition(WmxSprite* sprite, LONG x, LONG y) override;
  HRESULT GetSpriteInfo(WmxSprite* sprite, WmxSpriteInfo* info) override;
  HRESULT SetSpriteFlags(WmxSprite* sprite, DWORD bits) override;
  HRESULT ClearSpriteFlags(WmxSprite* sprite, DWORD bits) override;
  HRESULT SetSpriteData(WmxSprite* sprite, DWORD value) override;
  HRESULT GetSpriteData(WmxSprite* sprite, DWORD* value) override;
  HRESULT SetDisplayRect(const RECT* rect) override;
  HRESULT GetSpriteInfoEx(WmxSprite* sprite, WmxSpriteInfoEx* info) override;
  HRESULT CreateSpriteArea(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height,
                           DWORD flags) override;
  HRESULT SetSpriteSource(WmxSprite* sprite, const ZxrSurface* source) override;
  HRESULT CreateDisplayPalette(LONG_PTR unused) override;
  HRESULT SpriteFromPointInLayer(LONG layer, LONG x, LONG y, WmxSprite** sprite) override;
  HRESULT ClearComposeList() override;
  HRESULT ClearDirty() override;
  HRESULT Refresh() override;
  HRESULT InvalidateRectThunk(LONG_PTR ignored, const RECT* rect) override;
  HRESULT InvalidateWindowRectThunk(LONG_PTR ignored, const RECT* rect) override;
  HRESULT SetSpritePositionF(WmxSprite* sprite, float x, float y) override;
  HRESULT ScrollLayer(LONG layer, LONG x, LONG y) override;
  HRESULT OffsetLayer(LONG layer, LONG dx, LONG dy) override;
  HRESULT GetLayerOrigin(LONG layer, LONG* x, LONG* y) override;

 private:
  // Holds the display's critical section for one operation (re-entered by nested calls).
  class Lock {
   public:
    explicit Lock(WmxDisplay& display) : section_(&display.section_) { EnterCriticalSection(section_); }
    ~Lock() { LeaveCriticalSection(section_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    CRITICAL_SECTION* section_;
  };

  static bool valid_layer(LONG layer) { return layer >= 0 && layer < WMX_LAYER_COUNT; }

  // Sprites (wmx_sprites.cpp).
  HRESULT add_sprite(WmxSprite** out, LONG layer, LONG x, LONG y, LONG width, LONG height, float scaleX,
                     float scaleY, const ZxrSurface& source, DWORD flags);
  void apply_scale(WmxSprite& sprite, float scaleX, float scaleY);
  static void update_see_through(WmxSprite& sprite);
  void renumber(WmxLayer& layer);
  // The sprite's place on the display, cut to its layer's clip rectangle.
  RECT display_place(const WmxSprite& sprite) const;

  // Composition (wmx_compose.cpp).
  void build_visible_lists();
  HRESULT draw_piece(const VisibleSprite& entry, const RECT& piece);
  HRESULT compose_locked();

  // Hit testing (wmx_hit_test.cpp).
  LONG coverage(const WmxSprite& sprite, LONG x, LONG y, bool elementsCount) const;

  // Binding (wmx_binding.cpp).
  void release_binding();
  HRESULT read_display_depth();
  HRESULT resize_back_buffer();
  void make_tiles();

  // Presentation (wmx_present.cpp).
  void subtract_covering_windows();
  void present_full();
  void present_tiles();

  // Full screen (wmx_full_screen.cpp) and the picture on the primary surface (wmx_primary.cpp).
  HRESULT set_full_screen_locked(DWORD flags, LONG pixelType, LONG width, LONG height);
  HRESULT make_primary();
  void release_primary();
  void put_on_primary(const BYTE* bits, LONG stride, const RECT& area);
  void flip_primary();

  std::atomic<LONG> references_{0};
  CRITICAL_SECTION section_{};
  bool comInitialized_ = false;
  IZXR* raster_ = nullptr;

  HWND window_ = nullptr;
  HWND childStop_ = nullptr;
  HWND topWindow_ = nullptr;

  RECT displayRect_{};
  RECT clippedRect_{};
  POINT clientOrigin_{};

  std::vector<RECT> composeList_;
  std::vector<RECT> presentList_;

  std::array<WmxLayer, WMX_LAYER_COUNT> layers_{};

  // The back buffer: 24-bit rows, stride a multiple of 4; offsets added to client coordinates.
  std::vector<BYTE> back_;
  LONG backWidth_ = 0;
  LONG backHeight_ = 0;
  LONG backStride_ = 0;
  LONG backOffsetX_ = 0;
  LONG backOffsetY_ = 0;
  RECT backArea_{};  // the client area the back buffer holds now

  std::vector<RECT> tiles_;

  LONG displayMode_ = 0;  // 0 not read yet, 1 true colour, 7 palette
  LONG screenBits_ = 0;

  // The palette of 8-bit screens, and the index table that replaces it once built.
  std::array<PALETTEENTRY, 256> paletteEntries_{};
  std::array<WORD, 256> paletteIndices_{};
  HPALETTE palette_ = nullptr;

  IDirectDraw2* directDraw_ = nullptr;
  IDirectDrawSurface* primary_ = nullptr;
  IDirectDrawSurface* primaryBack_ = nullptr;  // in full screen: the primary's back buffer
  bool fullScreen_ = false;

  HRGN scratchRegion_ = nullptr;

  DWORD tileMode_ = 0;  // bit 0 asked for, bit 1 palette screen
  bool paletteForeground_ = true;
  bool paletteChanged_ = false;
  bool visibleListValid_ = false;
  bool rebuild_ = true;

  std::vector<VisibleSprite> visible_;
  std::vector<std::size_t> opaque_;  // indices into visible_, in order
};

}  // namespace zxr
