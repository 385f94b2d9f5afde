// Composition: every compose rectangle is drawn layer by layer, back to front, into the back
// buffer. Within a rectangle each sprite is cut by the opaque sprites above it first, so that
// each visible pixel is written about once.
#include <algorithm>
#include <cstdint>
#include <new>

#include "zxr/kernels/rect_list.h"
#include "zxr/kernels/scale_walk.h"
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

// The axis walks of the kernel that draws a scaled sprite (the same choice as draw_piece's).
struct AxisWalks {
  Walk x;
  Walk y;
};

AxisWalks walks_of(LONG format, bool smooth, float scaleX, float scaleY) {
  if (scaleX > 1.0f) return {Walk::magnify, Walk::magnify};
  switch (format) {
    case ZXR_FORMAT_RGB24:
      if (!smooth) return {Walk::shrink_nearest, Walk::shrink_nearest};
      return {Walk::shrink_smooth, scaleY != 1.0f ? Walk::shrink_smooth : Walk::identity};
    case ZXR_FORMAT_ARGB32:
      return smooth ? AxisWalks{Walk::shrink_smooth, Walk::shrink_smooth}
                    : AxisWalks{Walk::shrink_additive, Walk::shrink_additive};
    default:  // 16-bit pixels
      if (scaleX == 0.5f && scaleY == 0.5f) return {Walk::halve, Walk::halve};
      return {Walk::shrink_smooth, Walk::shrink_smooth};
  }
}

// Pixel sources drawn 1:1 (scale x 1, not tiled): only as much of the extent as the source has.
bool draws_one_to_one(const WmxSprite& sprite) {
  return sprite.scaleX == 1.0f && !(sprite.flags & WMX_SPRITE_TILED) && bytes_per_pixel(sprite.source.format) != 0;
}

struct SourceStart {
  LONG index;
  DWORD fraction;
};

// Where the kernel's walk over one axis of the whole sprite stands at the piece's first pixel
// (or row) `offset`: the whole sprite starts at its sub-pixel phase, and the walk is carried
// from there rather than restarted at the piece, which would sample other source pixels.
SourceStart source_start(Walk walk, float sub, float scale, float scaleX, DWORD step, bool zeroStepIsLargest,
                         LONG offset) {
  if (walk == Walk::identity) return {offset, 0};
  const double phase = static_cast<double>(sub) / scale;
  const auto whole = static_cast<LONG>(phase);
  // Enlarging kernels take the phase in units of 2^32, reducing ones in units of their step.
  const double unit = scaleX > 1.0f ? kTwoTo32 : static_cast<double>(step);
  const DWORD fraction = fraction_of((phase - whole) * unit);
  if (zeroStepIsLargest && step == 0) step = 0xFFFFFFFFu;
  const WalkPoint point = walk_to(walk, fraction, step, offset);
  return {static_cast<LONG>(whole + point.index), point.accumulator};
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
      RECT cover = place;
      if (draws_one_to_one(sprite)) {
        // Drawn 1:1 under another scale y: below (or beside) the source nothing is drawn, so
        // that part must not hide what lies beneath.
        cover.right = std::min(cover.right, extent.left + sprite.source.width);
        cover.bottom = std::min(cover.bottom, extent.top + sprite.source.height);
      }
      if (!(sprite.flags & WMX_SPRITE_SEE_THROUGH) && !is_empty(cover)) opaque_.push_back(visible_.size());
      visible_.push_back(VisibleSprite{&sprite, place, cover});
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

  const bool tiled = (sprite.flags & WMX_SPRITE_TILED) != 0;
  const bool smooth = (sprite.flags & WMX_SPRITE_SMOOTH) != 0;
  ZxrBlitBlock block{destination, backStride_, width, height, nullptr, sprite.source.stride, 0, 0, sprite.stepX,
                     sprite.stepY};
  const LONG bpp = bytes_per_pixel(format);

  // Tiles and sprites of scale x 1 are drawn 1:1 whatever the scale y, so the piece's offset
  // into the sprite is its offset into the source. Scaled kinds continue the walk the kernel
  // makes over the whole sprite up to the piece's first pixel and row.
  if (!tiled && sprite.scaleX != 1.0f && bpp != 0) {
    const AxisWalks walks = walks_of(format, smooth, sprite.scaleX, sprite.scaleY);
    // The 16-bit smooth reducer reads a step of 0 as the largest one.
    const bool zeroStepIsLargest = format == WMX_FORMAT_RGB565;
    const SourceStart x =
        source_start(walks.x, sprite.subX, sprite.scaleX, sprite.scaleX, sprite.stepX, zeroStepIsLargest, u);
    const SourceStart y =
        source_start(walks.y, sprite.subY, sprite.scaleY, sprite.scaleX, sprite.stepY, zeroStepIsLargest, v);
    u = x.index;
    v = y.index;
    block.fractionX = x.fraction;
    block.fractionY = y.fraction;
  }

  if (tiled) {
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
            subtract_rect_from_list(pieces, visible_[opaque_[k]].cover);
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
