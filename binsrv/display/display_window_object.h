// DisplayWindow and its sprites. The display owns its layers' sprite lists (borrowed pointers:
// a sprite's creator holds it, and its last release takes it out of its layer); each sprite holds
// a reference on the display. One recursive lock guards everything; owner notifications are made
// while it is held.
#pragma once

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "binsrv/display_window.h"

namespace binsrv {

class DisplayWindow;

class DisplaySprite final : public IDisplaySprite {
 public:
  DisplaySprite(DisplayWindow& display, LONG layer, DisplaySprite* parent, DWORD value, const RECT& rect, DWORD flags);

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  HRESULT GetInfo(BinSpriteInfo* info) override;
  HRESULT GetPosition(LONG* x, LONG* y) override;
  HRESULT SetData(DWORD value) override;
  HRESULT GetData(DWORD* value) override;
  HRESULT InvalidateRect(const RECT* rect) override;
  HRESULT InvalidateWindowRect(const RECT* rect) override;
  HRESULT Invalidate() override;
  HRESULT SetSize(LONG width, LONG height) override;
  HRESULT SetFlags(DWORD set, DWORD clear) override;
  HRESULT SetElements(const BinElementHeader* elements) override;
  HRESULT MoveTo(LONG x, LONG y) override;
  HRESULT MoveToFront() override;
  HRESULT MoveToBack() override;
  HRESULT MoveForward() override;
  HRESULT MoveBackward() override;
  HRESULT Lock() override;
  HRESULT Unlock() override;
  HRESULT CreateChild(DWORD value, IDisplaySprite** child, LONG x, LONG y, LONG width, LONG height,
                      DWORD flags) override;

  // Kept by the display, under its lock.
  LONG layer;
  RECT rect;  // layer coordinates
  DWORD flags;
  BinElementHeader elements{};
  DWORD value;
  DisplaySprite* parent;
  std::vector<DisplaySprite*> children;

 private:
  ~DisplaySprite() = default;
  // Moves this sprite to place `to` of the list it lies in.
  void move_to_place(std::size_t to);

  std::atomic<ULONG> refs_{1};
  DisplayWindow& display_;
};

class DisplayWindow final : public IDisplayView, public IDisplayWindow {
 public:
  // The class's creator: an unbound display with reference count 0; null without memory.
  static IUnknown* Make();

  HRESULT QueryInterface(REFIID iid, void** out) override;
  ULONG AddRef() override;
  ULONG Release() override;

  // IDisplayView
  HRESULT SetOwner(IDisplayOwner* owner) override;
  HRESULT CreateSprite(DWORD value, IDisplaySprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height,
                       DWORD flags) override;
  HRESULT InvalidateRect(const RECT* rect) override;
  HRESULT InvalidateWindowRect(const RECT* rect) override;
  HRESULT Compose() override;
  HRESULT Present() override;
  HRESULT Update() override;
  HRESULT SetLayerScroll(LONG layer, LONG x, LONG y) override;
  HRESULT SetLayerRect(LONG layer, const RECT* rect) override;
  HRESULT OffsetLayer(LONG layer, LONG dx, LONG dy) override;
  HRESULT GetLayerOrigin(LONG layer, LONG* x, LONG* y) override;
  HRESULT ScrollLayer(LONG layer, LONG x, LONG y) override;
  HRESULT SpriteFromPoint(DWORD* value, IDisplaySprite** sprite, LONG x, LONG y) override;
  HRESULT SpriteFromPointInLayer(LONG layer, IDisplaySprite** sprite, LONG x, LONG y) override;
  HRESULT SetDisplayRect(const RECT* rect) override;
  HRESULT SpriteNearPoint(LONG layer, IDisplaySprite** sprite, LONG x, LONG y, const RECT* limit) override;

  // IDisplayWindow
  HRESULT Initialize(HWND window, DWORD flags, const RECT* rect, LONG unused1, LONG unused2, LONG unused3) override;
  HRESULT CreateDisplayPalette(LONG_PTR unused) override;
  HRESULT UpdateWindowOrigin() override;
  HRESULT UpdateClientRect() override;
  HRESULT Refresh() override;

  // For the sprites, under the lock.
  std::recursive_mutex& mutex() { return mutex_; }
  void update_visibility(DisplaySprite& sprite);
  void lists_changed() { listsValid_ = false; }
  // The list a sprite lies in: its parent's children or its layer's sprites.
  std::vector<DisplaySprite*>& list_of(DisplaySprite& sprite);
  // Takes a sprite whose last reference went out of the display.
  void detach(DisplaySprite& sprite);
  // The sprite's rectangle in display coordinates.
  RECT display_rect(const DisplaySprite& sprite) const;
  const RECT& layer_clip(LONG layer) const { return layers_[static_cast<std::size_t>(layer)].clip; }

 private:
  DisplayWindow();
  ~DisplayWindow();

  struct Layer {
    std::vector<DisplaySprite*> sprites;
    RECT clip{0, 0, 0x3FFFFFFF, 0x3FFFFFFF};
    LONG scrollX = 0;
    LONG scrollY = 0;
  };
  struct Occluder {
    RECT rect;              // display coordinates, cut to the layer's clip
    std::size_t drawIndex;  // its place in the draw list
  };
  // The back buffer as the compose step sees it: its size and stride, and the display
  // coordinates of its first pixel (minus the compose origin).
  struct BufferView {
    LONG width = 0;
    LONG height = 0;
    LONG stride = 0;
  };

  static bool valid_layer(LONG layer) { return layer >= 0 && layer < BIN_DISPLAY_LAYERS; }
  void release_surfaces();
  void rebuild_lists();
  void compose_locked();
  HRESULT present_locked();
  void present_whole(HDC dc, POINT offset);
  void present_pieces(HDC dc, POINT offset);
  void draw_sprite(const DisplaySprite& sprite, const RECT& piece);
  void draw_children(const DisplaySprite& sprite, const BinSurfaceDescriptor& surface, const RECT& clip);
  void adjust_back_buffer();
  void layer_visibility(LONG layer);
  DisplaySprite* top_sprite_at(LONG layer, LONG x, LONG y);

  std::atomic<ULONG> refs_{0};
  std::recursive_mutex mutex_;
  IDrawSurface* draw_ = nullptr;
  IBitmapSurface* bitmap_ = nullptr;
  std::vector<RECT> compose_;
  std::vector<RECT> present_;
  POINT composeOrigin_{0, 0};
  std::array<Layer, BIN_DISPLAY_LAYERS> layers_{};
  IDisplayOwner* owner_;
  HWND window_ = nullptr;
  HWND stopChildren_ = nullptr;   // P1
  HWND stopTopLevel_ = nullptr;   // P2
  RECT client_{};
  RECT display_{};
  POINT windowOrigin_{0, 0};
  LONG mode_ = 0;  // 1, or 7 on an 8-bit screen
  bool tiled_ = false;
  bool paletteMode_ = false;
  std::vector<BYTE> back_;
  BufferView buffer_;
  std::array<PALETTEENTRY, 256> paletteEntries_{};
  std::array<WORD, 256> paletteIndices_{};
  HPALETTE palette_ = nullptr;
  bool paletteForeground_ = false;
  std::vector<DisplaySprite*> drawList_;
  std::vector<Occluder> occluders_;
  bool listsValid_ = false;
  HRGN region_ = nullptr;
};

}  // namespace binsrv
