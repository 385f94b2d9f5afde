// The display window: sprites on 16 layers composed into a 24-bit back buffer and copied to a
// window. IDisplayWindow binds it to the window; IDisplayView (the object itself) keeps the
// sprites, the dirty rectangles and the layers; IDisplaySprite is one sprite, a rectangle in its
// layer's coordinates carrying a display list. Methods in slot order after IUnknown's three.
// Every method runs under the display's lock, which Lock/Unlock of a sprite hold across calls.
#pragma once

#include "binsrv/binsrv_ids.h"
#include "binsrv/binsrv_result.h"
#include "binsrv/draw_surface.h"
#include "win/gdi.h"
#include "win/unknown.h"

inline constexpr LONG BIN_DISPLAY_LAYERS = 16;

// Sprite flags. Visible is kept by the display: set while the sprite is in its layer's view.
inline constexpr DWORD BIN_SPRITE_HIDDEN = 0x01;
inline constexpr DWORD BIN_SPRITE_OPAQUE = 0x02;
inline constexpr DWORD BIN_SPRITE_VISIBLE = 0x08;

// Initialize flags: the rectangle holds offsets of the client rectangle's edges; compose and
// present through 256 x 256 tiles.
inline constexpr DWORD BIN_DISPLAY_RECT_OFFSETS = 0x01;
inline constexpr DWORD BIN_DISPLAY_TILED = 0x02;

struct IDisplaySprite;

// Told, under the display's lock, when a sprite enters or leaves the visible part of its layer.
struct IDisplayOwner {
  virtual void SpriteShown(IDisplaySprite* sprite) = 0;
  virtual void SpriteHidden(IDisplaySprite* sprite) = 0;

 protected:
  ~IDisplayOwner() = default;
};

// What GetInfo writes.
struct BinSpriteInfo {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
  DWORD flags;
  DWORD value;
  BinElementHeader elements;
};

struct IDisplaySprite : IUnknown {
  virtual HRESULT GetInfo(BinSpriteInfo* info) = 0;                 // 3
  virtual HRESULT GetPosition(LONG* x, LONG* y) = 0;                // 4
  virtual HRESULT SetData(DWORD value) = 0;                         // 5
  virtual HRESULT GetData(DWORD* value) = 0;                        // 6
  virtual HRESULT InvalidateRect(const RECT* rect) = 0;             // 7: the display's
  virtual HRESULT InvalidateWindowRect(const RECT* rect) = 0;       // 8: the display's
  // 9: when visible, its rectangle moved by the layer's scroll and cut to the layer's clip is
  // given to 7 and 8.
  virtual HRESULT Invalidate() = 0;
  // 10-17 leave redrawing to the caller (Invalidate before and after).
  virtual HRESULT SetSize(LONG width, LONG height) = 0;
  virtual HRESULT SetFlags(DWORD set, DWORD clear) = 0;
  virtual HRESULT SetElements(const BinElementHeader* elements) = 0;
  virtual HRESULT MoveTo(LONG x, LONG y) = 0;
  virtual HRESULT MoveToFront() = 0;
  virtual HRESULT MoveToBack() = 0;
  virtual HRESULT MoveForward() = 0;
  virtual HRESULT MoveBackward() = 0;
  virtual HRESULT Lock() = 0;    // 18
  virtual HRESULT Unlock() = 0;  // 19
  // 20: a child drawn with this sprite, clipped to it; E_FAIL without memory.
  virtual HRESULT CreateChild(DWORD value, IDisplaySprite** child, LONG x, LONG y, LONG width, LONG height,
                              DWORD flags) = 0;
};

// Sprites handed out by hit tests are borrowed: they stay valid while their creator holds them.
struct IDisplayView : IUnknown {
  virtual HRESULT SetOwner(IDisplayOwner* owner) = 0;  // 3: null restores the silent default
  // 4: a new sprite at the top of the layer (0-15); E_INVALIDARG for another layer, E_FAIL
  // without memory.
  virtual HRESULT CreateSprite(DWORD value, IDisplaySprite** sprite, LONG layer, LONG x, LONG y, LONG width,
                               LONG height, DWORD flags) = 0;
  virtual HRESULT InvalidateRect(const RECT* rect) = 0;        // 5: to compose (not tiled or palette)
  virtual HRESULT InvalidateWindowRect(const RECT* rect) = 0;  // 6: to present
  virtual HRESULT Compose() = 0;                               // 7
  virtual HRESULT Present() = 0;                               // 8
  virtual HRESULT Update() = 0;                                // 9: Compose, then Present
  virtual HRESULT SetLayerScroll(LONG layer, LONG x, LONG y) = 0;
  virtual HRESULT SetLayerRect(LONG layer, const RECT* rect) = 0;
  virtual HRESULT OffsetLayer(LONG layer, LONG dx, LONG dy) = 0;
  virtual HRESULT GetLayerOrigin(LONG layer, LONG* x, LONG* y) = 0;
  virtual HRESULT ScrollLayer(LONG layer, LONG x, LONG y) = 0;  // 14: scrolls the window's pixels too
  // 15: the top non-hidden sprite under the point in the top layer whose clip holds the point;
  // *value is always 0.
  virtual HRESULT SpriteFromPoint(DWORD* value, IDisplaySprite** sprite, LONG x, LONG y) = 0;
  virtual HRESULT SpriteFromPointInLayer(LONG layer, IDisplaySprite** sprite, LONG x, LONG y) = 0;
  virtual HRESULT SetDisplayRect(const RECT* rect) = 0;  // 17
  // 18: the layer's sprite nearest the point among those overlapping the limit rectangle.
  virtual HRESULT SpriteNearPoint(LONG layer, IDisplaySprite** sprite, LONG x, LONG y, const RECT* limit) = 0;
};

struct IDisplayWindow : IUnknown {
  // 3: binds the window; flags BIN_DISPLAY_*; the rectangle is used with BIN_DISPLAY_RECT_OFFSETS;
  // the other three values are not used.
  virtual HRESULT Initialize(HWND window, DWORD flags, const RECT* rect, LONG unused1, LONG unused2,
                             LONG unused3) = 0;
  virtual HRESULT CreateDisplayPalette(LONG_PTR unused) = 0;  // 4: E_FAIL unless on an 8-bit screen
  virtual HRESULT UpdateWindowOrigin() = 0;                   // 5
  virtual HRESULT UpdateClientRect() = 0;                     // 6
  virtual HRESULT Refresh() = 0;                              // 7
};
