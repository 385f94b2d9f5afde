// IWMX: the window display, a software sprite compositor bound to one window. Sprites lie on
// 16 layers (0 bottom, 15 top); the display composes the rectangles marked changed into a 24-bit
// back buffer and presents them to the window. Operations in slot order after IUnknown's three.
#pragma once

#include "win/unknown.h"
#include "zxr/zxr_ids.h"
#include "zxr/zxr_types.h"

// A sprite handle: the address of a sprite the display made; the caller never looks inside.
struct WmxSprite;

inline constexpr LONG WMX_LAYER_COUNT = 16;

// Sprite flags.
inline constexpr DWORD WMX_SPRITE_SMOOTH = 0x01;      // filtering kernels when scaled
inline constexpr DWORD WMX_SPRITE_HIDDEN = 0x02;      // not drawn, not hit, not invalidated
inline constexpr DWORD WMX_SPRITE_TILED = 0x04;       // the source repeats over the sprite (formats 1, 2)
inline constexpr DWORD WMX_SPRITE_SEE_THROUGH = 0x08; // kept by the display: does not cover what lies beneath
inline constexpr DWORD WMX_SPRITE_DRAW_WHOLE = 0x10;  // not cut by the opaque sprites above it

// Sprite source kinds beside the raster's ZXR_FORMAT_RGB24 (1) and ZXR_FORMAT_ARGB32 (2).
inline constexpr LONG WMX_FORMAT_NONE = 0;         // an area without a source
inline constexpr LONG WMX_FORMAT_COLOUR = 3;       // bits holds a colour 0x00RRGGBB
inline constexpr LONG WMX_FORMAT_BLEND_COLOUR = 4; // bits holds a colour whose low byte is alpha
inline constexpr LONG WMX_FORMAT_RGB565 = 5;       // 16-bit 5-6-5 pixels
inline constexpr LONG WMX_FORMAT_ELEMENT = 13;     // bits points to a display element list

// Initialize flags.
inline constexpr DWORD WMX_INIT_FULL_SCREEN = 0x01;
inline constexpr DWORD WMX_INIT_RECT = 0x02;           // the rectangle insets the client edges
inline constexpr DWORD WMX_INIT_ACCEPTED = 0x04;       // accepted, no effect
inline constexpr DWORD WMX_INIT_TILES = 0x08;          // compose tile by tile while presenting
inline constexpr DWORD WMX_INIT_PALETTE_BACKGROUND = 0x10;

// Result codes of the display (customer bit and severity set).
inline constexpr HRESULT WMX_E_OUTOFMEMORY = static_cast<HRESULT>(0xE8230004u);
inline constexpr HRESULT WMX_E_PRIMARY_SURFACE = static_cast<HRESULT>(0xE8230007u);
inline constexpr HRESULT WMX_E_SCREEN_DEPTH = static_cast<HRESULT>(0xE8230008u);
inline constexpr HRESULT WMX_E_DIRECTDRAW = static_cast<HRESULT>(0xE8230009u);
inline constexpr HRESULT WMX_E_FULL_SCREEN_LEVEL = static_cast<HRESULT>(0xE823000Cu);
inline constexpr HRESULT WMX_E_DISPLAY_MODE = static_cast<HRESULT>(0xE823000Du);
inline constexpr HRESULT WMX_E_NORMAL_LEVEL = static_cast<HRESULT>(0xE823000Eu);
inline constexpr HRESULT WMX_E_REGION = static_cast<HRESULT>(0xE823000Fu);
inline constexpr HRESULT WMX_E_RASTER = static_cast<HRESULT>(0xE8230010u);
inline constexpr HRESULT WMX_E_NO_WINDOW = static_cast<HRESULT>(0xE8230011u);
inline constexpr HRESULT WMX_E_RASTER_INIT = static_cast<HRESULT>(0xE8230012u);
inline constexpr HRESULT WMX_E_EMPTY_RECT = static_cast<HRESULT>(0xE8230013u);
inline constexpr HRESULT WMX_E_FULL_SCREEN = static_cast<HRESULT>(0xE8230014u);

// What GetSpriteInfo writes. In-memory records: `bits` takes the native pointer size.
struct WmxSpriteInfo {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
  LONG width;
  LONG height;
  float scaleX;
  float scaleY;
  LONG format;
  BYTE* bits;
  DWORD flags;
  DWORD userValue;
};

// What GetSpriteInfoEx writes: the placement, then the source.
struct WmxSpriteInfoEx {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
  LONG width;
  LONG height;
  float scaleX;
  float scaleY;
  DWORD flags;
  DWORD userValue;
  ZxrSurface source;
};

struct IWMX : IUnknown {
  virtual HRESULT Initialize(HWND window, DWORD flags, RECT* rect, LONG pixelType, LONG width, LONG height) = 0;
  virtual HRESULT SetFullScreen(DWORD flags, LONG pixelType, LONG width, LONG height) = 0;
  virtual HRESULT UpdateWindowOrigin() = 0;
  virtual HRESULT UpdateClientRect() = 0;
  virtual HRESULT InvalidateRect(const RECT* rect) = 0;
  virtual HRESULT InvalidateWindowRect(const RECT* rect) = 0;
  virtual HRESULT Compose() = 0;
  virtual HRESULT Present() = 0;
  virtual HRESULT SpriteFromPoint(LONG* layer, WmxSprite** sprite, LONG x, LONG y) = 0;
  virtual HRESULT Unsupported12(LONG_PTR, LONG_PTR, LONG_PTR, LONG_PTR) = 0;
  virtual HRESULT Unsupported13(LONG_PTR) = 0;
  virtual HRESULT SetLayerScroll(LONG layer, LONG x, LONG y) = 0;
  virtual HRESULT SetLayerRect(LONG layer, const RECT* rect) = 0;
  virtual HRESULT CreateSprite(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height, float scaleX,
                               float scaleY, LONG format, BYTE* bits, LONG stride, DWORD flags) = 0;
  virtual HRESULT DeleteSprite(WmxSprite* sprite) = 0;
  virtual HRESULT InvalidateSprite(WmxSprite* sprite) = 0;
  virtual HRESULT MoveSpriteToFront(WmxSprite* sprite) = 0;
  virtual HRESULT MoveSpriteToBack(WmxSprite* sprite) = 0;
  virtual HRESULT MoveSpriteBackward(WmxSprite* sprite) = 0;
  virtual HRESULT MoveSpriteForward(WmxSprite* sprite) = 0;
  virtual HRESULT SetSpriteBits(WmxSprite* sprite, LONG format, BYTE* bits, LONG stride) = 0;
  virtual HRESULT SetSpriteSize(WmxSprite* sprite, LONG width, LONG height) = 0;
  virtual HRESULT SetSpriteScale(WmxSprite* sprite, float scaleX, float scaleY) = 0;
  virtual HRESULT SetSpritePosition(WmxSprite* sprite, LONG x, LONG y) = 0;
  virtual HRESULT GetSpriteInfo(WmxSprite* sprite, WmxSpriteInfo* info) = 0;
  virtual HRESULT SetSpriteFlags(WmxSprite* sprite, DWORD bits) = 0;
  virtual HRESULT ClearSpriteFlags(WmxSprite* sprite, DWORD bits) = 0;
  virtual HRESULT SetSpriteData(WmxSprite* sprite, DWORD value) = 0;
  virtual HRESULT GetSpriteData(WmxSprite* sprite, DWORD* value) = 0;
  virtual HRESULT SetDisplayRect(const RECT* rect) = 0;
  virtual HRESULT GetSpriteInfoEx(WmxSprite* sprite, WmxSpriteInfoEx* info) = 0;
  virtual HRESULT CreateSpriteArea(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height,
                                   DWORD flags) = 0;
  virtual HRESULT SetSpriteSource(WmxSprite* sprite, const ZxrSurface* source) = 0;
  virtual HRESULT CreateDisplayPalette(LONG_PTR unused) = 0;
  virtual HRESULT SpriteFromPointInLayer(LONG layer, LONG x, LONG y, WmxSprite** sprite) = 0;
  virtual HRESULT ClearComposeList() = 0;
  virtual HRESULT ClearDirty() = 0;
  virtual HRESULT Refresh() = 0;
  virtual HRESULT InvalidateRectThunk(LONG_PTR ignored, const RECT* rect) = 0;
  virtual HRESULT InvalidateWindowRectThunk(LONG_PTR ignored, const RECT* rect) = 0;
  virtual HRESULT SetSpritePositionF(WmxSprite* sprite, float x, float y) = 0;
  virtual HRESULT ScrollLayer(LONG layer, LONG x, LONG y) = 0;
  virtual HRESULT OffsetLayer(LONG layer, LONG dx, LONG dy) = 0;
  virtual HRESULT GetLayerOrigin(LONG layer, LONG* x, LONG* y) = 0;
};
