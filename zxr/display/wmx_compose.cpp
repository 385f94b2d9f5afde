// Composition: every compose rectangle is drawn layer by layer, back to front, into the back
// buffer. Within a rectangle each sprite is cut by the opaque sprites above it first, so that
// each visible pixel is written about once.
#include <algorithm>
#include <cstdint>
#include <new>

#include "rect_list.h"
#include "wmx_display.h"
#include "zxr/izxr.h"

namespace zxr {

namespace {

constexpr double kTwoTo32 = 4294967296.0;

bool is_empty(const RECT& r) { return r.left >= r.right || r.top >= r.bottom; }

// The overlap of two rectangles, empty when they only touch or lie apart.
RECT intersection(const RECT& a, const RECT& b) {
  return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
              std::min(a.bottom, b.bottom)};
}

LONG bytes_per_pixel(LONG format) {
  switch (format) {
    case ZXR_FORMAT_RGB24:
      return 3;
    case ZXR_FORMAT_ARGB32:
      return 4;
    case WMX_FORMAT_RGB565:
      return 2;
    default:
      return 0;
  }
}

DWORD fraction_of(double value) {
  if (!(value > 0.0)) return 0;
  if (value >= kTwoTo32 - 1.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(value);
}

// A colour carried in a sprite's bits field.
DWORD colour_of(const BYTE* bits) { return static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(bits)); }

// Address arithmetic that may point before the back buffer (an element sprite's top-left can
// lie outside it); only pixels inside the clip are written through it.
BYTE* offset_address(BYTE* base, std::ptrdiff_t offset) {
  return reinterpret_cast<BYTE*>(reinterpret_cast<std::uintptr_t>(base) + static_cast<std::uintptr_t>(offset));
}

}  // namespace

void WmxDisplay::build_visible_lists() {
  visible_.clear();
  opaque_.clear();
  for (WmxLayer& layer : layers_) {
    for (auto& owned : layer.sprites) {
      WmxSprite& sprite = *owned;
      RECT extent{sprite.left + layer.originX, sprite.top + layer.originY, sprite.right + layer.originX,
                  sprite.bottom + layer.originY};
      RECT place = intersection(extent, layer.clip);
      if (is_empty(place)) continue;
      if (!(sprite.flags & WMX_SPRITE_SEE_THROUGH)) opaque_.push_back(visible_.size());
      visible_.push_back(VisibleSprite{&sprite, place});
    }
  }
  visibleListValid_ = true;
}

HRESULT WmxDisplay::draw_piece(const VisibleSprite& entry, const RECT& piece) {
  const WmxSprite& sprite = *entry.sprite;
  const WmxLayer& layer = layers_[sprite.layer];
  const LONG format = sprite.source.format;
  const LONG width = piece.right - piece.left;
  const LONG height = piece.bottom - piece.top;
  BYTE* destination = back_.data() + static_cast<std::ptrdiff_t>(piece.top + backOffsetY_) * backStride_ +
                      static_cast<std::ptrdiff_t>(piece.left + backOffsetX_) * 3;
  LONG u = piece.left - layer.originX - sprite.left;
  LONG v = piece.top - layer.originY - sprite.top;

  if (format == WMX_FORMAT_ELEMENT) {
    const std::ptrdiff_t corner = static_cast<std::ptrdiff_t>(sprite.top + layer.originY + backOffsetY_) * backStride_ +
                                  static_cast<std::ptrdiff_t>(sprite.left + layer.originX + backOffsetX_) * 3;
    ZxrSurface surface{offset_address(back_.data(), corner), ZXR_FORMAT_RGB24, backStride_,
                       sprite.right - sprite.left, sprite.bottom - sprite.top};
    RECT clip{u, v, u + width, v + height};
    return raster_->DrawElement(&surface, reinterpret_cast<const ZxrElementList*>(sprite.source.bits), &clip,
                                sprite.scaleX, sprite.scaleY);
  }

  DWORD fractionX = 0, fractionY = 0;
  if (sprite.scaleX != 1.0f || sprite.scaleY != 1.0f) {
    const double fx = (static_cast<double>(sprite.subX) + u) / sprite.scaleX;
    const double fy = (static_cast<double>(sprite.subY) + v) / sprite.scaleY;
    u = static_cast<LONG>(fx);
    v = static_cast<LONG>(fy);
    if (sprite.scaleX > 1.0f) {
      fractionX = fraction_of((fx - u) * kTwoTo32);
      fractionY = fraction_of((fy - v) * kTwoTo32);
    } else if (sprite.scaleX < 1.0f) {
      fractionX = fraction_of((fx - u) * sprite.stepX);
      fractionY = fraction_of((fy - v) * sprite.stepY);
    }
  }

  ZxrBlitBlock block{destination, backStride_, width, height, nullptr, sprite.source.stride,
                     fractionX,   fractionY,   sprite.stepX, sprite.stepY};
  const LONG bpp = bytes_per_pixel(format);

  if (sprite.flags & WMX_SPRITE_TILED) {
    if (format != ZXR_FORMAT_RGB24 && format != ZXR_FORMAT_ARGB32) return -1;
    block.source = sprite.source.bits;
    return format == ZXR_FORMAT_RGB24
               ? raster_->TileBlit24(&block, u, v, sprite.source.width, sprite.source.height)
               : raster_->TileBlit32(&block, u, v, sprite.source.width, sprite.source.height);
  }

  if (format == WMX_FORMAT_COLOUR) return raster_->Fill24(colour_of(sprite.source.bits), destination, width, height,
                                                          backStride_);
  if (format == WMX_FORMAT_BLEND_COLOUR) {
    block.source = sprite.source.bits;
    return raster_->BlendFill24(&block);
  }
  if (bpp == 0) return -1;

  block.source = sprite.source.bits + static_cast<std::ptrdiff_t>(v) * sprite.source.stride +
                 static_cast<std::ptrdiff_t>(u) * bpp;
  const bool smooth = (sprite.flags & WMX_SPRITE_SMOOTH) != 0;
  if (sprite.scaleX == 1.0f) {
    // Drawn 1:1 whatever the vertical scale: never read past the source's own rows and columns.
    block.width = std::min(width, sprite.source.width - u);
    block.height = std::min(height, sprite.source.height - v);
    if (block.width <= 0 || block.height <= 0) return 0;
    switch (format) {
      case ZXR_FORMAT_RGB24:
        return raster_->Blit24(&block);
      case ZXR_FORMAT_ARGB32:
        return raster_->AlphaBlit32(&block);
      default:
        return raster_->ConvertRgb565ToRgb24(&block);
    }
  }
  const bool enlarge = sprite.scaleX > 1.0f;
  switch (format) {
    case ZXR_FORMAT_RGB24:
      if (enlarge) return smooth ? raster_->Magnify24(&block) : raster_->MagnifyBlit24(&block);
      if (!smooth) return raster_->ShrinkBlit24(&block);
      return sprite.scaleY != 1.0f ? raster_->ShrinkSmooth24(&block) : raster_->ShrinkWidth24(&block);
    case ZXR_FORMAT_ARGB32:
      if (enlarge) return smooth ? raster_->AlphaMagnifySmooth32(&block) : raster_->AlphaMagnifyBlit32(&block);
      return smooth ? raster_->AlphaShrinkSmooth32(&block) : raster_->AlphaShrinkBlit32(&block);
    default:  // 16-bit pixels: reductions with smoothing only; anything else ends the composition.
      if (enlarge || !smooth) return 1;
      if (sprite.scaleX == 0.5f && sprite.scaleY == 0.5f) return raster_->HalveRgb565ToRgb24(&block);
      return raster_->ShrinkSmoothRgb565ToRgb24(&block);
  }
}

HRESULT WmxDisplay::compose_locked() {
  if (composeList_.empty()) return 0;
  if (back_.empty()) return 0;
  try {
    composeList_ = merge_rect_list(std::move(composeList_));
    if (rebuild_ || !visibleListValid_) build_visible_lists();
    std::vector<RECT> pieces;
    for (const RECT& listed : composeList_) {
      // Never outside the back buffer, even for a rectangle listed before the display moved.
      const RECT area = intersection(listed, backArea_);
      if (is_empty(area)) continue;
      std::size_t above = 0;  // the first opaque entry above the current sprite
      for (std::size_t i = 0; i < visible_.size(); ++i) {
        while (above < opaque_.size() && opaque_[above] <= i) ++above;
        const VisibleSprite& entry = visible_[i];
        if (entry.sprite->flags & WMX_SPRITE_HIDDEN) continue;
        RECT cut = intersection(entry.place, area);
        if (is_empty(cut)) continue;
        pieces.assign(1, cut);
        if (!(entry.sprite->flags & WMX_SPRITE_DRAW_WHOLE)) {
          for (std::size_t k = above; k < opaque_.size() && !pieces.empty(); ++k)
            subtract_rect_from_list(pieces, visible_[opaque_[k]].place);
        }
        for (const RECT& piece : pieces) {
          HRESULT hr = draw_piece(entry, piece);
          if (hr == 1) return 0;  // a kind the kernels cannot draw at this scale: stop, keep the list
          if (hr != 0) return hr;
        }
      }
    }
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  }
  composeList_.clear();
  return 0;
}

HRESULT WmxDisplay::Compose() {
  Lock lock(*this);
  return compose_locked();
}

}  // namespace zxr
