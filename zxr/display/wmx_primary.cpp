// The picture on the primary surface. On this platform the primary surface is memory of its
// own, not the screen the window DC draws on, and the full-screen frame shows what is flipped
// onto it; so in full screen every presented rectangle is also written into the primary's back
// buffer at its screen position and flipped, and the new back buffer is brought up to date
// from the front so that both always hold the whole picture.
#include <algorithm>
#include <bit>
#include <cstring>

#include "wmx_display.h"

namespace zxr {

namespace {

// Where a colour channel of 8 bits goes in a pixel of the surface's format (masks of 8 bits or
// fewer): its top bits, shifted to the mask's place. Worked out once per format, not per pixel.
struct ChannelPlace {
  explicit ChannelPlace(DWORD mask)
      : mask(mask),
        drop(mask == 0 ? 8 : 8 - std::min(std::popcount(mask), 8)),
        shift(mask == 0 ? 0 : std::countr_zero(mask)) {}
  DWORD operator()(BYTE value) const { return mask == 0 ? 0 : ((static_cast<DWORD>(value) >> drop) << shift) & mask; }
  DWORD mask;
  int drop;
  int shift;
};

}  // namespace

HRESULT WmxDisplay::make_primary() {
  release_primary();
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  if (fullScreen_) {
    desc.dwFlags |= DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps |= DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  }
  if (FAILED(directDraw_->CreateSurface(&desc, &primary_, nullptr))) {
    primary_ = nullptr;
    return E_FAIL;
  }
  if (fullScreen_) {
    DDSCAPS back{DDSCAPS_BACKBUFFER};
    if (FAILED(primary_->GetAttachedSurface(&back, &primaryBack_))) {
      release_primary();
      return E_FAIL;
    }
  }
  return S_OK;
}

void WmxDisplay::release_primary() {
  if (primaryBack_ != nullptr) primaryBack_->Release();
  primaryBack_ = nullptr;
  if (primary_ != nullptr) primary_->Release();
  primary_ = nullptr;
}

void WmxDisplay::put_on_primary(const BYTE* bits, LONG stride, const RECT& area) {
  if (!fullScreen_ || primaryBack_ == nullptr) return;
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (FAILED(primaryBack_->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return;
  const DDPIXELFORMAT& format = desc.ddpfPixelFormat;
  const DWORD bytes = format.dwRGBBitCount / 8;
  if (bytes >= 2 && bytes <= 4 && desc.lpSurface != nullptr) {
    // Client coordinates to screen coordinates, limited to the surface.
    const LONG left = std::max(area.left + clientOrigin_.x, LONG{0});
    const LONG top = std::max(area.top + clientOrigin_.y, LONG{0});
    const LONG right = std::min(area.right + clientOrigin_.x, static_cast<LONG>(desc.dwWidth));
    const LONG bottom = std::min(area.bottom + clientOrigin_.y, static_cast<LONG>(desc.dwHeight));
    auto* surface = static_cast<BYTE*>(desc.lpSurface);
    const ChannelPlace blue(format.dwBBitMask), green(format.dwGBitMask), red(format.dwRBitMask);
    for (LONG y = top; y < bottom; ++y) {
      const BYTE* from = bits + static_cast<std::ptrdiff_t>(y - clientOrigin_.y - area.top) * stride +
                         static_cast<std::ptrdiff_t>(left - clientOrigin_.x - area.left) * 3;
      BYTE* to = surface + static_cast<std::ptrdiff_t>(y) * desc.lPitch + static_cast<std::ptrdiff_t>(left) * bytes;
      for (LONG x = left; x < right; ++x, from += 3, to += bytes) {
        const DWORD pixel = blue(from[0]) | green(from[1]) | red(from[2]);
        std::memcpy(to, &pixel, bytes);  // little-endian: the low bytes
      }
    }
  }
  primaryBack_->Unlock(nullptr);
}

void WmxDisplay::flip_primary() {
  if (!fullScreen_ || primary_ == nullptr || primaryBack_ == nullptr) return;
  if (FAILED(primary_->Flip(nullptr, DDFLIP_WAIT))) return;
  primaryBack_->BltFast(0, 0, primary_, nullptr, DDBLTFAST_WAIT);
}

}  // namespace zxr
