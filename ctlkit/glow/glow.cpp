// The glow object: its shape, colour and alpha, the halo mask made from the shape, and painting
// the colour through the mask.
#include "ctlkit/glow.h"

#include <cmath>
#include <cstdint>
#include <new>

namespace ctlkit {
namespace {

// How fast the halo fades from its inner edge (255) to its outer edge (about 1).
constexpr double kFade = 5.5;

// The halo of a w x h glow whose flat inner part has the size `spread`: 0 inside the inner
// ellipse, 255 on its edge, fading to the outer ellipse, 0 beyond. Both halves of a row get the
// same values.
void DrawHalo(Dib& mask, LONG w, LONG h, LONG spread) {
  const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0;
  const double rx = w / 2.0, ry = h / 2.0;
  const double core = double(std::int64_t(spread) * spread / 4) / (ry * ry);
  const LONG half = LONG((std::int64_t(w) + 1) / 2);
  for (LONG y = 0; y < h; ++y) {
    std::uint8_t* row = mask.Row(int(y));
    const double dy = (y - cy) * (y - cy) / (ry * ry);
    for (LONG x = 0; x < half; ++x) {
      const double v = (x - cx) * (x - cx) / (rx * rx) + dy - core;
      if (v < 0 || v > 1) continue;
      const auto value = static_cast<std::uint8_t>(255.0 * std::exp(-kFade * v));
      row[x] = value;
      row[w - 1 - x] = value;
    }
  }
}

}  // namespace

NorvGlow::NorvGlow(IUnknown* outer, HRESULT* hr) : ComUtilsObject(outer, hr) {}

ComUtilsObject* NorvGlow::CreateObject(IUnknown* outer, HRESULT* hr) {
  return new (std::nothrow) NorvGlow(outer, hr);
}

HRESULT NorvGlow::NonDelegatingQueryInterface(REFIID iid, void** ppv) {
  if (iid == IID_INorvGlow) return ComUtilsGetInterface(static_cast<INorvGlow*>(this), ppv);
  return ComUtilsObject::NonDelegatingQueryInterface(iid, ppv);
}

HRESULT NorvGlow::SetShape(const SIZE* size, LONG spread) {
  mask_.reset();
  if (size != nullptr) {
    width_ = size->cx < 0 ? 0 : size->cx;
    height_ = size->cy < 0 ? 0 : size->cy;
  }
  if (std::uint32_t(spread) >= std::uint32_t(height_)) return size != nullptr ? S_OK : S_FALSE;
  spread_ = spread;
  return S_OK;
}

HRESULT NorvGlow::GetSize(SIZE* size, LONG* spread) {
  if (size != nullptr) *size = SIZE{width_, height_};
  if (spread != nullptr) *spread = spread_;
  return size == nullptr && spread == nullptr ? S_FALSE : S_OK;
}

HRESULT NorvGlow::Build() {
  if (width_ == 0 || height_ == 0) return E_FAIL;
  mask_.reset();
  auto mask = std::make_unique<Dib>();
  if (!mask->Create(int(width_), int(height_), 8)) return E_OUTOFMEMORY;
  mask->Clear(0);
  DrawHalo(*mask, width_, height_, spread_);
  mask_ = std::move(mask);
  return S_OK;
}

HRESULT NorvGlow::EnsureMask() { return mask_ != nullptr ? S_OK : Build(); }

HRESULT NorvGlow::RenderRect(LONG x, LONG y, LONG width, LONG height, LONG value) {
  if (const HRESULT hr = EnsureMask(); FAILED(hr)) return hr;
  mask_->FillRect(int(x), int(y), int(width), int(height), COLORREF(value));
  return S_OK;
}

HRESULT NorvGlow::SetColor(COLORREF colour) {
  colour_ = colour & 0xFFFFFF;
  return S_OK;
}

HRESULT NorvGlow::SetAlpha(LONG alpha) {
  alpha_ = std::uint32_t(alpha) > 255 ? 255 : alpha;
  return S_OK;
}

HRESULT NorvGlow::Free() {
  mask_.reset();
  return S_OK;
}

HRESULT NorvGlow::PaintInto(Dib& target, LONG x, LONG y) const {
  // The colour's top byte is the transparency the painting weighs every mask byte by.
  const COLORREF colour = colour_ | COLORREF(255 - alpha_) << 24;
  return target.ColourThroughMask(int(x), int(y), mask_.get(), colour) == 0 ? S_OK : E_FAIL;
}

HRESULT NorvGlow::DrawToDib(BITMAPINFO* header, void* bits, LONG x, LONG y) {
  if (header == nullptr || bits == nullptr) return E_INVALIDARG;
  if (const HRESULT hr = EnsureMask(); FAILED(hr)) return hr;
  Dib target(header, bits);
  return PaintInto(target, x, y);
}

HRESULT NorvGlow::DrawToDC(HDC dc, LONG x, LONG y) {
  if (const HRESULT hr = EnsureMask(); FAILED(hr)) return hr;
  Dib area;
  area.GetFromDC(dc, int(x), int(y), int(width_), int(height_));
  if (area.IsEmpty() || PaintInto(area, 0, 0) != S_OK) return E_FAIL;
  area.PutToDC(dc, int(x), int(y), 0, 0, int(width_), int(height_));
  return S_OK;
}

}  // namespace ctlkit
