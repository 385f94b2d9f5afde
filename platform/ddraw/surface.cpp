#include "ddraw/surface.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "ddraw/capture.h"
#include "ddraw/display_modes.h"
#include "ddraw/frame_pool.h"
#include "ddraw/full_screen.h"
#include "ddraw/frame_convert.h"
#include "ddraw/injection.h"
#include "ddraw/palette.h"
#include "ddraw/scan_out.h"
#include "norv/clock.h"
#include "norv/ddraw_test.h"

namespace norv::ddraw {
namespace {

// Bumped to make every existing surface lost.
std::atomic<std::uint64_t> g_loss_epoch{0};
std::atomic<std::uint64_t> g_video_memory_used{0};

bool rect_inside(const RECT& rect, DWORD width, DWORD height) {
  return rect.left >= 0 && rect.top >= 0 && rect.left < rect.right && rect.top < rect.bottom &&
         DWORD(rect.right) <= width && DWORD(rect.bottom) <= height;
}

Surface* as_surface(IDirectDrawSurface* surface) { return static_cast<Surface*>(surface); }

}  // namespace

void lose_all_surfaces() { ++g_loss_epoch; }

DWORD video_memory_free() { return DWORD(kVideoMemory - std::min<std::uint64_t>(kVideoMemory, g_video_memory_used)); }

bool Surface::claim_video_memory() {
  std::uint64_t bytes = pixels_.size();
  std::uint64_t used = g_video_memory_used.load();
  do {
    if (used + bytes > kVideoMemory) return false;
  } while (!g_video_memory_used.compare_exchange_weak(used, used + bytes));
  holds_video_memory_ = true;
  return true;
}

HRESULT Surface::get_ddraw(LPVOID* ddraw) {
  if (!ddraw) return DDERR_INVALIDPARAMS;
  IDirectDraw* owner = device_->ddraw.load();
  *ddraw = owner;
  if (!owner) return DDERR_INVALIDOBJECT;
  owner->AddRef();
  return DD_OK;
}

Surface::Surface(std::shared_ptr<DeviceState> device, DWORD width, DWORD height, DWORD depth, DWORD caps)
    : device_(std::move(device)),
      width_(width),
      height_(height),
      depth_(depth),
      caps_(caps),
      bytes_per_pixel_(storage_bits(depth) / 8),
      pitch_(LONG((width * bytes_per_pixel_ + 3) & ~3u)),
      loss_epoch_(g_loss_epoch.load()),
      pixels_(std::size_t(pitch_) * height) {
  if (caps_ & DDSCAPS_PRIMARYSURFACE) device_->has_primary = true;
}

Surface::~Surface() {
  if (scan_out_) scan_out_->end();
  if (holds_video_memory_) g_video_memory_used -= pixels_.size();
  if (back_) back_->Release();
  if (palette_) palette_->Release();
  if (caps_ & DDSCAPS_PRIMARYSURFACE) {
    device_->has_primary = false;
    flush_written_primary();
    // Whoever ends full screen finds every frame it showed in its file.
    wait_for_captured_frames();
  }
}

bool Surface::attach_back_buffer() {
  back_ = new Surface(device_, width_, height_, depth_,
                      (caps_ & ~(DDSCAPS_PRIMARYSURFACE | DDSCAPS_FRONTBUFFER | DDSCAPS_VISIBLE)) | DDSCAPS_BACKBUFFER);
  return back_->claim_video_memory();
}

HRESULT Surface::QueryInterface(REFIID riid, void** ppv) {
  if (!ppv) return E_POINTER;
  *ppv = nullptr;
  if (riid == IID_IUnknown || riid == IID_IDirectDrawSurface) {
    *ppv = static_cast<IDirectDrawSurface*>(this);
  } else if (riid == IID_IDirectDrawSurface2 || riid == IID_IDirectDrawSurface3) {
    *ppv = static_cast<IDirectDrawSurface3*>(&view3_);
  } else if (riid == IID_IDirectDrawSurface4) {
    *ppv = static_cast<IDirectDrawSurface4*>(&view4_);
  }
  if (*ppv) {
    AddRef();
    return S_OK;
  }
  *ppv = nullptr;
  return E_NOINTERFACE;
}

ULONG Surface::AddRef() { return ++references_; }

ULONG Surface::Release() {
  ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

bool Surface::lost() const { return loss_epoch_.load() != g_loss_epoch.load(); }

HRESULT Surface::IsLost() { return lost() ? DDERR_SURFACELOST : DD_OK; }

HRESULT Surface::Restore() {
  // Restoring the front of a chain restores the whole chain; the contents are undefined after.
  loss_epoch_ = g_loss_epoch.load();
  if (back_) back_->loss_epoch_ = g_loss_epoch.load();
  return DD_OK;
}

void Surface::describe(DDSURFACEDESC* desc) const {
  std::memset(desc, 0, sizeof(DDSURFACEDESC));
  desc->dwSize = sizeof(DDSURFACEDESC);
  desc->dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PITCH | DDSD_PIXELFORMAT;
  desc->dwWidth = width_;
  desc->dwHeight = height_;
  desc->lPitch = pitch_;
  desc->ddpfPixelFormat = reported_format(depth_);
  desc->ddsCaps.dwCaps = caps_;
  if (back_) {
    desc->dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc->dwBackBufferCount = 1;
  }
}

HRESULT Surface::GetSurfaceDesc(LPDDSURFACEDESC desc) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  describe(desc);
  return DD_OK;
}

HRESULT Surface::GetPixelFormat(LPDDPIXELFORMAT format) {
  if (!format) return DDERR_INVALIDPARAMS;
  *format = reported_format(depth_);
  return DD_OK;
}

HRESULT Surface::GetCaps(LPDDSCAPS caps) {
  if (!caps) return DDERR_INVALIDPARAMS;
  caps->dwCaps = caps_;
  return DD_OK;
}

HRESULT Surface::Lock(LPRECT rect, LPDDSURFACEDESC desc, DWORD flags, HANDLE) {
  if (!desc || desc->dwSize != sizeof(DDSURFACEDESC)) return DDERR_INVALIDPARAMS;
  RECT whole{0, 0, LONG(width_), LONG(height_)};
  RECT area = rect ? *rect : whole;
  if (!rect_inside(area, width_, height_)) return DDERR_INVALIDRECT;
  if (lost()) return DDERR_SURFACELOST;
  std::lock_guard guard(lock_);
  if (locked_) return DDERR_SURFACEBUSY;
  locked_ = true;
  written_ = (flags & DDLOCK_READONLY) == 0;
  // The screen's memory is the display's own and never paged out: a fade that writes it in
  // short slices timed by the processor's counter would otherwise spend its first slices on
  // page faults.
  if (written_ && (caps_ & (DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP))) pixels_.make_resident();
  untouched_ = false;  // whoever holds the pointer may write through it
  ++lock_serial_;
  // On the virtual clock a paced writer still cuts its slices by the processor's own counter, so
  // what a blank caught part-way would differ from run to run; there the screen shows the surface
  // when it is unlocked, and every captured frame stays the same from one run to the next.
  if (written_ && (caps_ & DDSCAPS_PRIMARYSURFACE) && !norv::clock::is_virtual() &&
      (capturing() || full_screen_shown())) {
    scan_out_ = std::make_shared<ScanOut>(*this, lock_serial_, norv::clock::now_ns());
    platform::watch_waits(scan_out_);
  }
  describe(desc);
  desc->dwFlags |= DDSD_LPSURFACE;
  desc->lpSurface = pixels_.data() + std::size_t(area.top) * std::size_t(pitch_) +
                    std::size_t(area.left) * bytes_per_pixel_;
  return DD_OK;
}

HRESULT Surface::Unlock(LPVOID) {
  std::shared_ptr<const desktop::Image> shown;
  bool capture = false, show = false;
  {
    // The scan-out watch ends as this block is left, on every way out, after the surface's lock
    // is released (a blank being shown holds the watch's lock, then this one). A blank that the
    // writer's wait is showing right now was taken before the unlock, so it goes out before the
    // unlock's own frame below, which it would otherwise follow and hide.
    struct EndScanOut {
      std::shared_ptr<ScanOut> watch;
      ~EndScanOut() {
        if (watch) watch->end();
      }
    } ended;
    std::lock_guard guard(lock_);
    if (!locked_) return DDERR_NOTLOCKED;
    locked_ = false;
    ended.watch = std::move(scan_out_);
    scan_out_.reset();
    if (lost()) return DDERR_SURFACELOST;
    // What was written into the visible surface is seen at the next vertical blank, on the
    // screen as much as in the captured frames.
    const bool visible = written_ && (caps_ & DDSCAPS_PRIMARYSURFACE);
    capture = visible && capturing();
    show = visible && full_screen_shown();
    if (capture || show) shown = presented_frame();
  }
  if (show) show_flipped_frame(shown);
  if (capture) capture_written_primary(std::move(shown), next_vertical_blank());
  return DD_OK;
}

void Surface::scan_out(std::uint64_t lock_serial, std::int64_t blank_ns) {
  std::shared_ptr<const desktop::Image> shown;
  bool capture = false, show = false;
  {
    std::lock_guard guard(lock_);
    if (!locked_ || lock_serial != lock_serial_ || lost()) return;
    capture = capturing();
    show = full_screen_shown();
    if (capture || show) shown = presented_frame();
  }
  if (show) show_flipped_frame(shown);
  if (capture) capture_written_primary(std::move(shown), blank_ns);
}

void Surface::fill(const RECT& rect, DWORD pixel) {
  const DWORD bits = bytes_per_pixel_ * 8;
  const bool black = (bits >= 32 ? pixel : pixel & ((DWORD(1) << bits) - 1)) == 0;
  // Nothing written yet means every pixel is still zero: clearing to black changes nothing.
  if (black && untouched_) return;
  untouched_ = false;
  const std::size_t row_bytes = std::size_t(rect.right - rect.left) * bytes_per_pixel_;
  std::uint8_t* first = pixels_.data() + std::size_t(rect.top) * std::size_t(pitch_) +
                        std::size_t(rect.left) * bytes_per_pixel_;
  for (std::size_t byte = 0; byte < row_bytes; ++byte)
    first[byte] = std::uint8_t(pixel >> (8 * (byte % bytes_per_pixel_)));
  for (LONG y = rect.top + 1; y < rect.bottom; ++y)
    std::memcpy(first + std::size_t(y - rect.top) * std::size_t(pitch_), first, row_bytes);
}

HRESULT Surface::Blt(LPRECT dest_rect, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags, LPDDBLTFX fx) {
  if (auto busy = take_busy(Busy::blt)) return *busy;
  RECT whole{0, 0, LONG(width_), LONG(height_)};
  RECT area = dest_rect ? *dest_rect : whole;
  if (!rect_inside(area, width_, height_)) return DDERR_INVALIDRECT;
  if (flags & DDBLT_COLORFILL) {
    if (!fx || fx->dwSize != sizeof(DDBLTFX)) return DDERR_INVALIDPARAMS;
    if (lost()) return DDERR_SURFACELOST;
    std::lock_guard guard(lock_);
    if (locked_) return DDERR_SURFACEBUSY;
    fill(area, fx->dwFillColor);
    return DD_OK;
  }
  if (!source) return DDERR_INVALIDPARAMS;
  // Copies only at the same size: the display stretches nothing.
  Surface* from = as_surface(source);
  RECT source_area = source_rect ? *source_rect : RECT{0, 0, LONG(from->width_), LONG(from->height_)};
  if (source_area.right - source_area.left != area.right - area.left ||
      source_area.bottom - source_area.top != area.bottom - area.top)
    return DDERR_UNSUPPORTED;
  return copy(DWORD(area.left), DWORD(area.top), source, &source_area, DDBLTFAST_NOCOLORKEY);
}

HRESULT Surface::BltFast(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags) {
  if (auto busy = take_busy(Busy::blt)) return *busy;
  return copy(x, y, source, source_rect, flags);
}

HRESULT Surface::copy(DWORD x, DWORD y, IDirectDrawSurface* source, LPRECT source_rect, DWORD flags) {
  if (!source) return DDERR_INVALIDPARAMS;
  if (flags & (DDBLTFAST_SRCCOLORKEY | DDBLTFAST_DESTCOLORKEY)) return DDERR_UNSUPPORTED;
  Surface* from = as_surface(source);
  if (from->depth_ != depth_ && storage_bits(from->depth_) != storage_bits(depth_)) return DDERR_INVALIDPIXELFORMAT;
  RECT area = source_rect ? *source_rect : RECT{0, 0, LONG(from->width_), LONG(from->height_)};
  if (!rect_inside(area, from->width_, from->height_)) return DDERR_INVALIDRECT;
  std::uint64_t columns = std::uint64_t(area.right - area.left);
  std::uint64_t rows = std::uint64_t(area.bottom - area.top);
  if (x + columns > width_ || y + rows > height_) return DDERR_INVALIDRECT;
  if (lost() || from->lost()) return DDERR_SURFACELOST;
  std::unique_lock<std::mutex> mine(lock_, std::defer_lock);
  std::unique_lock<std::mutex> theirs(from->lock_, std::defer_lock);
  if (from == this) {
    mine.lock();
  } else {
    std::lock(mine, theirs);
  }
  if (locked_ || from->locked_) return DDERR_SURFACEBUSY;
  // A surface copied onto itself overlaps: rows go in the order that reads each before it is
  // written over, and memmove takes care of a row shifted along itself.
  const std::size_t row_bytes = std::size_t(columns) * bytes_per_pixel_;
  const bool bottom_up = from == this && std::uint64_t(y) > std::uint64_t(area.top);
  untouched_ = false;
  for (std::size_t step = 0; step < rows; ++step) {
    const std::size_t row = bottom_up ? rows - 1 - step : step;
    std::memmove(pixels_.data() + (y + row) * std::size_t(pitch_) + std::size_t(x) * bytes_per_pixel_,
                 from->pixels_.data() + (std::size_t(area.top) + row) * std::size_t(from->pitch_) +
                     std::size_t(area.left) * bytes_per_pixel_,
                 row_bytes);
  }
  return DD_OK;
}

HRESULT Surface::Flip(IDirectDrawSurface* target, DWORD) {
  if (!back_) return DDERR_NOTFLIPPABLE;
  if (target && target != back_) return DDERR_INVALIDPARAMS;
  if (auto busy = take_busy(Busy::flip)) return *busy;
  if (lost() || back_->lost()) return DDERR_SURFACELOST;
  {
    std::scoped_lock guard(lock_, back_->lock_);
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
  }
  std::int64_t shown_at = wait_for_vertical_blank();
  flush_written_primary();
  const bool capture = capturing(), show = full_screen_shown();
  std::shared_ptr<const desktop::Image> frame;
  {
    std::scoped_lock guard(lock_, back_->lock_);
    if (locked_ || back_->locked_) return DDERR_SURFACEBUSY;
    pixels_.swap(back_->pixels_);
    std::swap(untouched_, back_->untouched_);
    if (capture || show) frame = presented_frame();
  }
  if (show) show_flipped_frame(frame);
  if (capture) capture_frame(std::move(frame), shown_at);
  return DD_OK;
}

std::shared_ptr<const desktop::Image> Surface::presented_frame() const {
  std::shared_ptr<desktop::Image> image = pooled_frame(int(width_), int(height_));
  std::array<std::uint32_t, 256> colours{};
  // A chain shares one palette; it may have been set on either buffer.
  const Palette* palette = palette_ ? palette_ : (back_ ? back_->palette_ : nullptr);
  if (palette) colours = palette->colours();
  convert_to_xrgb(pixels_.data(), std::size_t(pitch_), width_, height_, depth_, colours, image->pixels.data());
  return image;
}

HRESULT Surface::GetAttachedSurface(LPDDSCAPS caps, IDirectDrawSurface** surface) {
  if (!caps || !surface) return DDERR_INVALIDPARAMS;
  *surface = nullptr;
  if (!back_ || (back_->caps_ & caps->dwCaps) != caps->dwCaps) return DDERR_NOTFOUND;
  back_->AddRef();
  *surface = back_;
  return DD_OK;
}

HRESULT Surface::SetPalette(IDirectDrawPalette* palette) {
  if (depth_ != 8) return DDERR_INVALIDPIXELFORMAT;
  auto* incoming = static_cast<Palette*>(palette);
  if (incoming) incoming->AddRef();
  Palette* old = nullptr;
  {
    std::lock_guard guard(lock_);
    old = palette_;
    palette_ = incoming;
  }
  if (old) old->Release();
  return DD_OK;
}

HRESULT Surface::GetPalette(IDirectDrawPalette** palette) {
  if (!palette) return DDERR_INVALIDPARAMS;
  std::lock_guard guard(lock_);
  *palette = palette_;
  if (!palette_) return DDERR_NOPALETTEATTACHED;
  palette_->AddRef();
  return DD_OK;
}

// Blits and flips are done when their call returns; only an injected busy card says otherwise.
HRESULT Surface::GetBltStatus(DWORD flags) {
  if (flags != DDGBS_CANBLT && flags != DDGBS_ISBLTDONE) return DDERR_INVALIDPARAMS;
  if (lost()) return DDERR_SURFACELOST;
  if (auto busy = take_busy(flags == DDGBS_CANBLT ? Busy::can_blt : Busy::blt_done)) return *busy;
  return DD_OK;
}

HRESULT Surface::GetFlipStatus(DWORD flags) {
  if (flags != DDGFS_CANFLIP && flags != DDGFS_ISFLIPDONE) return DDERR_INVALIDPARAMS;
  if (lost()) return DDERR_SURFACELOST;
  if (auto busy = take_busy(Busy::flip_status)) return *busy;
  return DD_OK;
}

// Not offered by the virtual display.
HRESULT Surface::AddAttachedSurface(IDirectDrawSurface*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::AddOverlayDirtyRect(LPRECT) { return DDERR_UNSUPPORTED; }
HRESULT Surface::BltBatch(void*, DWORD, DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::DeleteAttachedSurface(DWORD, IDirectDrawSurface*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::EnumAttachedSurfaces(LPVOID, LPDDENUMSURFACESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Surface::EnumOverlayZOrders(DWORD, LPVOID, LPDDENUMSURFACESCALLBACK) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetClipper(IDirectDrawClipper**) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetColorKey(DWORD, DDCOLORKEY*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetDC(HDC*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::GetOverlayPosition(LPLONG, LPLONG) { return DDERR_UNSUPPORTED; }
HRESULT Surface::Initialize(IDirectDraw*, LPDDSURFACEDESC) { return DDERR_UNSUPPORTED; }
HRESULT Surface::ReleaseDC(HDC) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetClipper(IDirectDrawClipper*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetColorKey(DWORD, DDCOLORKEY*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::SetOverlayPosition(LONG, LONG) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlay(LPRECT, IDirectDrawSurface*, LPRECT, DWORD, void*) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlayDisplay(DWORD) { return DDERR_UNSUPPORTED; }
HRESULT Surface::UpdateOverlayZOrder(DWORD, IDirectDrawSurface*) { return DDERR_UNSUPPORTED; }

}  // namespace norv::ddraw
