// Hit testing: the top-most sprite under a point whose coverage there is 240 or more.
#include "wmx_display.h"
#include "zxr/izxr.h"

namespace zxr {

namespace {

constexpr LONG kHitLevel = 240;

bool strictly_inside(const RECT& r, LONG x, LONG y) { return r.left < x && x < r.right && r.top < y && y < r.bottom; }

LONG source_coordinate(LONG offset, float scale) {
  // Adding 0.5 before the cast rounds to the nearest source pixel: offset 5 at scale 2 gives 2.5,
  // then 3.
  return static_cast<LONG>(static_cast<double>(offset) / scale + 0.5);
}

}  // namespace

LONG WmxDisplay::coverage(const WmxSprite& sprite, LONG x, LONG y, bool elementsCount) const {
  const WmxLayer& layer = layers_[sprite.layer];
  LONG u = source_coordinate(x - layer.originX - sprite.left, sprite.scaleX);
  LONG v = source_coordinate(y - layer.originY - sprite.top, sprite.scaleY);
  const ZxrSurface& source = sprite.source;
  // The range check comes before the wrap, since afterwards a point outside the sprite would look
  // like one inside. With a source 32 wide, u = 70 becomes 6.
  if ((sprite.flags & WMX_SPRITE_TILED) && source.width > 0 && source.height > 0 && u >= 0 && u < sprite.width &&
      v >= 0 && v < sprite.height) {
    u %= source.width;
    v %= source.height;
  }
  DWORD value = 0;
  switch (source.format) {
    case ZXR_FORMAT_RGB24:
    case WMX_FORMAT_RGB565:
      raster_->HitTestRect(nullptr, sprite.width, sprite.height, u, v, &value);
      break;
    // Outside the source, or without bits, value stays 0 and the point misses. The stride is
    // passed in pixels: 1024 bytes make 256.
    case ZXR_FORMAT_ARGB32:
      // Alpha is read only inside the source itself; its rows are a stride apart.
      if (u >= 0 && u < source.width && v >= 0 && v < source.height && source.bits != nullptr)
        raster_->GetAlphaAt(source.bits, source.stride / 4, source.height, u, v, &value);
      break;
    case WMX_FORMAT_ELEMENT:
      // SpriteFromPoint passes false, so element sprites let the point through to what lies
      // beneath; SpriteFromPointInLayer passes true and they count as solid rectangles.
      if (!elementsCount) break;
      [[fallthrough]];
    case WMX_FORMAT_COLOUR:
    case WMX_FORMAT_BLEND_COLOUR:
      value = (u >= 0 && u <= sprite.width && v >= 0 && v <= sprite.height) ? 255 : 0;
      break;
    default:
      break;
  }
  return static_cast<LONG>(value);
}

HRESULT WmxDisplay::SpriteFromPoint(LONG* layer, WmxSprite** sprite, LONG x, LONG y) {
  if (layer == nullptr || sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *layer = 0;
  *sprite = nullptr;
  // Composition draws layers in rising order and sprites from index 0 up, so both loops run
  // backwards to meet the front-most sprite first.
  for (LONG number = WMX_LAYER_COUNT - 1; number >= 0; --number) {
    const WmxLayer& candidate = layers_[number];
    if (!strictly_inside(candidate.clip, x, y)) continue;
    for (auto it = candidate.sprites.rbegin(); it != candidate.sprites.rend(); ++it) {
      const WmxSprite& s = **it;
      if (s.flags & WMX_SPRITE_HIDDEN) continue;
      if (coverage(s, x, y, false) >= kHitLevel) {
        *layer = number;
        *sprite = it->get();
        return 0;
      }
    }
  }
  // A miss also returns 0; only the null *sprite tells it apart, as 0 is a valid layer number.
  return 0;
}

HRESULT WmxDisplay::SpriteFromPointInLayer(LONG layer, LONG x, LONG y, WmxSprite** sprite) {
  if (!valid_layer(layer) || sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *sprite = nullptr;
  // The list leaves out sprites whose place is empty after clipping, and holds all layers
  // together, hence the layer test in the loop.
  if (!visibleListValid_) build_visible_lists();
  for (auto it = visible_.rbegin(); it != visible_.rend(); ++it) {
    const WmxSprite& s = *it->sprite;
    if (s.layer != layer || (s.flags & WMX_SPRITE_HIDDEN)) continue;
    if (coverage(s, x, y, true) >= kHitLevel) {
      *sprite = it->sprite;
      return 0;
    }
  }
  return 0;
}

}  // namespace zxr
