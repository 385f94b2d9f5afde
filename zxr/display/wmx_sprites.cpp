// Sprites: creation and deletion, order within a layer, source, size, scale, position, flags
// and the caller's value. None of these invalidates anything except InvalidateSprite: the
// callers invalidate the old and the new place themselves.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

#include "zxr/kernels/rect_list.h"
#include "wmx_display.h"

namespace zxr {

namespace {

constexpr double kTwoTo32 = 4294967296.0;

// A 0.32 step, kept inside the unsigned 32-bit range whatever the scale.
DWORD step_of(double value) {
  // Written as a negated test so that a NaN also ends here and never reaches the cast.
  if (!(value > 0.0)) return 0;
  // Anything from 2^32 - 1 up, infinity included, would not fit a DWORD after the cast or is the
  // largest value already.
  if (value >= kTwoTo32 - 1.0) return 0xFFFFFFFFu;
  return static_cast<DWORD>(value);
}

// Scales a length and drops the fraction: 15 at 0.5 is 7.5 and gives 7. Products above the LONG
// range are held at 2147483647; a NaN or a product at or below -2147483648 gives 0.
LONG scaled_length(LONG length, float scale) {
  double product = static_cast<double>(length) * static_cast<double>(scale);
  if (!(product > -2147483648.0)) return 0;
  return static_cast<LONG>(std::fmin(product, 2147483647.0));
}

}  // namespace

// WMX_SPRITE_SEE_THROUGH is derived from the hidden flag and the source format, so each method
// that changes either calls this afterwards. A caller cannot set or clear it by hand: the next
// call here overwrites it. An ARGB32 sprite, for instance, keeps it when it stops being hidden.
void WmxDisplay::update_see_through(WmxSprite& sprite) {
  const LONG format = sprite.source.format;
  const bool seeThrough = (sprite.flags & WMX_SPRITE_HIDDEN) != 0 || format == ZXR_FORMAT_ARGB32 ||
                          format == WMX_FORMAT_BLEND_COLOUR || format == WMX_FORMAT_ELEMENT;
  sprite.flags = seeThrough ? (sprite.flags | WMX_SPRITE_SEE_THROUGH) : (sprite.flags & ~WMX_SPRITE_SEE_THROUGH);
}

// Sets the scale and what follows from it: the right and bottom edges and the steps. Position and
// unscaled size must be set first, as add_sprite does.
void WmxDisplay::apply_scale(WmxSprite& sprite, float scaleX, float scaleY) {
  sprite.scaleX = scaleX;
  sprite.scaleY = scaleY;
  sprite.right = sprite.left + scaled_length(sprite.width, scaleX);
  sprite.bottom = sprite.top + scaled_length(sprite.height, scaleY);
  if (scaleX > 1.0f) {
    // When enlarging, the step is the reciprocal of the scale: at 2.0 it is 2^32 / 2 = 0x80000000,
    // half a unit in 0.32 fixed point.
    sprite.stepX = step_of(kTwoTo32 / scaleX);
    sprite.stepY = step_of(kTwoTo32 / scaleY);
  } else if (scaleX < 1.0f) {
    // When shrinking, the step is the scale itself: 0.25 gives 0x40000000. At exactly 1.0 neither
    // branch runs and the steps stay as they were.
    sprite.stepX = step_of(static_cast<double>(scaleX) * kTwoTo32);
    sprite.stepY = step_of(static_cast<double>(scaleY) * kTwoTo32);
  }
}

// Restores the rule that a sprite's index is its position in the layer's list. Deleting and
// reordering go straight to that position, so a stale index would hit the wrong sprite.
void WmxDisplay::renumber(WmxLayer& layer) {
  for (std::size_t i = 0; i < layer.sprites.size(); ++i) layer.sprites[i]->index = static_cast<LONG>(i);
}

// Sprite edges are relative to the layer; adding the layer's origin gives display coordinates,
// which are then cut to the layer's clip rectangle.
RECT WmxDisplay::display_place(const WmxSprite& sprite) const {
  const WmxLayer& layer = layers_[sprite.layer];
  RECT place{sprite.left + layer.originX, sprite.top + layer.originY, sprite.right + layer.originX,
             sprite.bottom + layer.originY};
  return clip_rect(layer.clip, place);
}

// The layer's list owns the new sprite and the caller gets a plain pointer, valid until
// DeleteSprite. A new sprite goes to the end of the list, which is the front. On failure after the
// argument check the caller's pointer is null.
HRESULT WmxDisplay::add_sprite(WmxSprite** out, LONG layer, LONG x, LONG y, LONG width, LONG height, float scaleX,
                               float scaleY, const ZxrSurface& source, DWORD flags) {
  if (out == nullptr || !valid_layer(layer)) return E_INVALIDARG;
  *out = nullptr;
  Lock lock(*this);
  std::unique_ptr<WmxSprite> sprite(new (std::nothrow) WmxSprite);
  if (!sprite) return WMX_E_OUTOFMEMORY;
  sprite->layer = layer;
  sprite->left = x;
  sprite->top = y;
  sprite->width = width;
  sprite->height = height;
  sprite->source = source;
  sprite->flags = flags;
  WmxLayer& target = layers_[layer];
  try {
    // Room is made beforehand so that the push_back below cannot throw once the pointer has been
    // handed out. If this fails, the unique_ptr frees the sprite.
    target.sprites.reserve(target.sprites.size() + 1);
  } catch (const std::bad_alloc&) {
    return WMX_E_OUTOFMEMORY;
  }
  sprite->index = static_cast<LONG>(target.sprites.size());
  apply_scale(*sprite, scaleX, scaleY);
  update_see_through(*sprite);
  *out = sprite.get();
  target.sprites.push_back(std::move(sprite));
  return 0;
}

// The source gets the same width and height as the sprite's unscaled size. Only the pointer to the
// pixels is kept, so they must outlive their use by the sprite.
HRESULT WmxDisplay::CreateSprite(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height,
                                 float scaleX, float scaleY, LONG format, BYTE* bits, LONG stride, DWORD flags) {
  return add_sprite(sprite, layer, x, y, width, height, scaleX, scaleY, ZxrSurface{bits, format, stride, width, height},
                    flags);
}

// A sprite without a picture: null bits, WMX_FORMAT_NONE and a scale of 1. A source can be given
// later with SetSpriteSource.
HRESULT WmxDisplay::CreateSpriteArea(WmxSprite** sprite, LONG layer, LONG x, LONG y, LONG width, LONG height,
                                     DWORD flags) {
  return add_sprite(sprite, layer, x, y, width, height, 1.0f, 1.0f, ZxrSurface{nullptr, WMX_FORMAT_NONE, 0, 0, 0},
                    flags);
}

HRESULT WmxDisplay::DeleteSprite(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  WmxLayer& layer = layers_[sprite->layer];
  // Erasing the entry destroys the sprite, so the pointer is dead from here on. The renumbering
  // works through the layer reference taken before.
  layer.sprites.erase(layer.sprites.begin() + sprite->index);
  renumber(layer);
  visibleListValid_ = false;
  return 0;
}

// A hidden sprite invalidates nothing, so a caller that hides one must invalidate it before
// setting the flag, and one that shows it again after clearing the flag.
HRESULT WmxDisplay::InvalidateSprite(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  if (sprite->flags & WMX_SPRITE_HIDDEN) return 0;
  RECT place = display_place(*sprite);
  InvalidateRect(&place);
  InvalidateWindowRect(&place);
  return 0;
}

HRESULT WmxDisplay::MoveSpriteToFront(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  auto& list = layers_[sprite->layer].sprites;
  // The sprite goes to the end and those behind it close up in unchanged order: A B C D with index
  // 1 becomes A C D B.
  std::rotate(list.begin() + sprite->index, list.begin() + sprite->index + 1, list.end());
  renumber(layers_[sprite->layer]);
  return 0;
}

HRESULT WmxDisplay::MoveSpriteToBack(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  auto& list = layers_[sprite->layer].sprites;
  // The mirror case: A B C D with index 2 becomes C A B D, and the sprites after the old position
  // stay put.
  std::rotate(list.begin(), list.begin() + sprite->index, list.begin() + sprite->index + 1);
  renumber(layers_[sprite->layer]);
  return 0;
}

// Swaps with the neighbour before it. Only two entries move, so their indices are set directly
// instead of renumbering the layer. The rearmost sprite stays where it is and the call still
// succeeds.
HRESULT WmxDisplay::MoveSpriteBackward(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  auto& list = layers_[sprite->layer].sprites;
  const LONG at = sprite->index;
  if (at > 0) {
    std::swap(list[at], list[at - 1]);
    list[at]->index = at;
    list[at - 1]->index = at - 1;
  }
  return 0;
}

HRESULT WmxDisplay::MoveSpriteForward(WmxSprite* sprite) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  auto& list = layers_[sprite->layer].sprites;
  const LONG at = sprite->index;
  if (at + 1 < static_cast<LONG>(list.size())) {
    std::swap(list[at], list[at + 1]);
    list[at]->index = at;
    list[at + 1]->index = at + 1;
  }
  return 0;
}

// Replaces the pixels but keeps the source's width and height; SetSpriteSource replaces the whole
// description. Neither changes the sprite's own size. The format may change, so the see-through
// flag is worked out again.
HRESULT WmxDisplay::SetSpriteBits(WmxSprite* sprite, LONG format, BYTE* bits, LONG stride) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  sprite->source.format = format;
  sprite->source.bits = bits;
  sprite->source.stride = stride;
  update_see_through(*sprite);
  return 0;
}

HRESULT WmxDisplay::SetSpriteSource(WmxSprite* sprite, const ZxrSurface* source) {
  if (sprite == nullptr || source == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  sprite->source = *source;
  update_see_through(*sprite);
  return 0;
}

// The steps depend on the scale alone, so only the edges need recalculating here.
HRESULT WmxDisplay::SetSpriteSize(WmxSprite* sprite, LONG width, LONG height) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  sprite->width = width;
  sprite->height = height;
  sprite->right = sprite->left + scaled_length(width, sprite->scaleX);
  sprite->bottom = sprite->top + scaled_length(height, sprite->scaleY);
  return 0;
}

HRESULT WmxDisplay::SetSpriteScale(WmxSprite* sprite, float scaleX, float scaleY) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  apply_scale(*sprite, scaleX, scaleY);
  return 0;
}

HRESULT WmxDisplay::SetSpritePosition(WmxSprite* sprite, LONG x, LONG y) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  // Moving the far edges by the same distance keeps the scaled size: left 10 and right 50 moved to
  // x = 30 give right 70. This has to happen before left and top are overwritten.
  sprite->right += x - sprite->left;
  sprite->bottom += y - sprite->top;
  sprite->left = x;
  sprite->top = y;
  sprite->subX = 0.0f;
  sprite->subY = 0.0f;
  return 0;
}

HRESULT WmxDisplay::SetSpritePositionF(WmxSprite* sprite, float x, float y) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  const float wholeX = std::trunc(x), wholeY = std::trunc(y);
  // Comes before the fractions are stored, because SetSpritePosition resets them to zero. It also
  // takes the lock a second time.
  SetSpritePosition(sprite, static_cast<LONG>(wholeX), static_cast<LONG>(wholeY));
  const float fractionX = x - wholeX, fractionY = y - wholeY;
  // What is stored is the distance to the next whole pixel: x = 10.25 gives left 10 and subX 0.75.
  // A whole position stores 0, not 1.
  sprite->subX = fractionX == 0.0f ? 0.0f : 1.0f - fractionX;
  sprite->subY = fractionY == 0.0f ? 0.0f : 1.0f - fractionY;
  return 0;
}

// The edges are reported relative to the layer, without its origin and clipping, unlike
// display_place.
HRESULT WmxDisplay::GetSpriteInfo(WmxSprite* sprite, WmxSpriteInfo* info) {
  if (sprite == nullptr || info == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *info = WmxSpriteInfo{sprite->left,   sprite->top,           sprite->right,  sprite->bottom,
                        sprite->width,  sprite->height,        sprite->scaleX, sprite->scaleY,
                        sprite->source.format, sprite->source.bits, sprite->flags, sprite->userValue};
  return 0;
}

HRESULT WmxDisplay::GetSpriteInfoEx(WmxSprite* sprite, WmxSpriteInfoEx* info) {
  if (sprite == nullptr || info == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *info = WmxSpriteInfoEx{sprite->left,  sprite->top,    sprite->right,  sprite->bottom, sprite->width,
                          sprite->height, sprite->scaleX, sprite->scaleY, sprite->flags,  sprite->userValue,
                          sprite->source};
  return 0;
}

HRESULT WmxDisplay::SetSpriteFlags(WmxSprite* sprite, DWORD bits) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  // Adds to the flags already set; ClearSpriteFlags takes bits away. Both then derive the
  // see-through flag anew.
  sprite->flags |= bits;
  update_see_through(*sprite);
  return 0;
}

HRESULT WmxDisplay::ClearSpriteFlags(WmxSprite* sprite, DWORD bits) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  sprite->flags &= ~bits;
  update_see_through(*sprite);
  return 0;
}

HRESULT WmxDisplay::SetSpriteData(WmxSprite* sprite, DWORD value) {
  if (sprite == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  sprite->userValue = value;
  return 0;
}

HRESULT WmxDisplay::GetSpriteData(WmxSprite* sprite, DWORD* value) {
  if (sprite == nullptr || value == nullptr) return E_INVALIDARG;
  Lock lock(*this);
  *value = sprite->userValue;
  return 0;
}

}  // namespace zxr
