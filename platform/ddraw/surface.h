// DirectDraw surfaces: pixel memory with the pitch and format of a depth, a flip chain of a
// primary with one back buffer, locks, fills and copies.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "core/zeroed_bytes.h"
#include "norv/desktop_test.h"
#include "ddraw/surface_views.h"
#include "win/ddraw.h"

namespace norv::ddraw {

class Palette;
class ScanOut;

// What surfaces share with the DirectDraw object that made them.
struct DeviceState {
  std::atomic<bool> has_primary{false};
  // The DirectDraw object while it lives (surfaces do not keep it alive).
  std::atomic<IDirectDraw*> ddraw{nullptr};
};

// Video memory: what the display has, and what its surfaces hold now.
inline constexpr DWORD kVideoMemory = 8u << 20;
DWORD video_memory_free();

class Surface final : public IDirectDrawSurface {
 public:
  Surface(std::shared_ptr<DeviceState> device, DWORD width, DWORD height, DWORD depth, DWORD caps);
  // Makes this primary the front of a chain with one back buffer; false when video memory is
  // short.
  bool attach_back_buffer();
  // Takes the surface's pixel memory from video memory (false when too little is left).
  bool claim_video_memory();
  IDirectDrawSurface3* view3() { return &view3_; }
  IDirectDrawSurface4* view4() { return &view4_; }
  HRESULT get_ddraw(LPVOID* ddraw);
  // A vertical blank at `blank_ns` passes while lock `lock_serial` of this visible surface is
  // held for writing: shows (and captures) what it holds now.
  void scan_out(std::uint64_t lock_serial, std::int64_t blank_ns);

  HRESULT QueryInterface(REFIID riid, void** ppv) override;
  ULONG AddRef() override;
  ULONG Release() override;
  HRESULT AddAttachedSurface(IDirectDrawSurface* surface) override;
  HRESULT AddOverlayDirtyRect(LPRECT rect) override;
  HRESULT Blt(LPRECT dest_rect, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) override;
  HRESULT BltBatch(void* batch, DWORD count, DWORD flags) override;
  HRESULT BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags) override;
  HRESULT DeleteAttachedSurface(DWORD flags, IDirectDrawSurface* surface) override;
  HRESULT EnumAttachedSurfaces(LPVOID context, LPDDENUMSURFACESCALLBACK callback) override;
  HRESULT EnumOverlayZOrders(DWORD flags, LPVOID context, LPDDENUMSURFACESCALLBACK callback) override;
  HRESULT Flip(IDirectDrawSurface* target, DWORD flags) override;
  HRESULT GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** surface) override;
  HRESULT GetBltStatus(DWORD flags) override;
  HRESULT GetCaps(LPDDSCAPS caps) override;
  HRESULT GetClipper(IDirectDrawClipper** clipper) override;
  HRESULT GetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT GetDC(HDC* dc) override;
  HRESULT GetFlipStatus(DWORD flags) override;
  HRESULT GetOverlayPosition(LPLONG x, LPLONG y) override;
  HRESULT GetPalette(IDirectDrawPalette** palette) override;
  HRESULT GetPixelFormat(LPDDPIXELFORMAT format) override;
  HRESULT GetSurfaceDesc(LPDDSURFACEDESC desc) override;
  HRESULT Initialize(IDirectDraw* ddraw, LPDDSURFACEDESC desc) override;
  HRESULT IsLost() override;
  HRESULT Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE event) override;
  HRESULT ReleaseDC(HDC dc) override;
  HRESULT Restore() override;
  HRESULT SetClipper(IDirectDrawClipper* clipper) override;
  HRESULT SetColorKey(DWORD flags, DDCOLORKEY* key) override;
  HRESULT SetOverlayPosition(LONG x, LONG y) override;
  HRESULT SetPalette(IDirectDrawPalette* palette) override;
  HRESULT Unlock(LPVOID memory) override;
  HRESULT UpdateOverlay(LPRECT source_rect, IDirectDrawSurface* dest, LPRECT dest_rect, DWORD flags,
                        void* fx) override;
  HRESULT UpdateOverlayDisplay(DWORD flags) override;
  HRESULT UpdateOverlayZOrder(DWORD flags, IDirectDrawSurface* reference) override;

 private:
  ~Surface();
  bool lost() const;
  void describe(DDSURFACEDESC* desc) const;
  void fill(const RECT& rect, DWORD pixel);
  HRESULT copy(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags);
  // The pixels as the display shows them (the palette applied to 8-bit ones), in a pooled frame.
  std::shared_ptr<const desktop::Image> presented_frame() const;

  std::atomic<ULONG> references_{1};
  SurfaceView3 view3_{*this};
  SurfaceView4 view4_{*this};
  bool holds_video_memory_ = false;
  std::shared_ptr<DeviceState> device_;
  const DWORD width_;
  const DWORD height_;
  const DWORD depth_;
  const DWORD caps_;
  const DWORD bytes_per_pixel_;
  const LONG pitch_;
  std::atomic<std::uint64_t> loss_epoch_;
  Surface* back_ = nullptr;  // the chain's back buffer, which this front holds a reference to

  mutable std::mutex lock_;  // guards everything below
  platform::ZeroedBytes pixels_;
  bool locked_ = false;
  bool written_ = false;  // the current lock may write
  bool untouched_ = true;  // no pixel written since it was made, so all are still zero
  std::uint64_t lock_serial_ = 0;      // counts the locks taken
  std::shared_ptr<ScanOut> scan_out_;  // the blanks of the current written lock of a visible surface
  Palette* palette_ = nullptr;
};

}  // namespace norv::ddraw
