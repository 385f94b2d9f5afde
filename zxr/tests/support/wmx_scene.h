// Random sprite scenes for the window display, and the plain painter's reference: every visible
// sprite drawn whole, back to front, with the kernel its kind and scale call for.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "zxr/iwmx.h"
#include "zxr/izxr.h"
#include "zxr/zxr_elements.h"

namespace zxr::test {

// The element list of an element sprite, with the records and pictures it points to.
struct ElementSource {
  std::vector<ZxrFillRecord> fills;
  std::vector<ZxrImageRecord> images;
  std::vector<std::vector<BYTE>> pictures;
  std::vector<ZxrElementEntry> entries;
  ZxrElementList list{};
};

struct SpriteSpec {
  LONG layer = 0;
  LONG x = 0;
  LONG y = 0;
  LONG width = 0;
  LONG height = 0;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  LONG format = ZXR_FORMAT_RGB24;
  DWORD flags = 0;
  DWORD colour = 0;                       // formats 3 and 4
  std::shared_ptr<std::vector<BYTE>> pixels;  // formats 1, 2 and 5, with spare rows and columns
  std::shared_ptr<ElementSource> elements;    // format 13
  LONG stride = 0;
  // Sub-pixel offsets (the display's: 1 - the fraction of a position set with
  // SetSpritePositionF); a plain SetSpritePosition makes them 0.
  float subX = 0.0f;
  float subY = 0.0f;
  WmxSprite* handle = nullptr;

  BYTE* bits() const {
    if (pixels) return pixels->data();
    if (elements) return reinterpret_cast<BYTE*>(&elements->list);
    return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(colour));
  }
};

struct LayerSpec {
  RECT clip{};
  LONG originX = 0;
  LONG originY = 0;
};

struct Scene {
  LONG width = 0;
  LONG height = 0;
  std::array<LayerSpec, WMX_LAYER_COUNT> layers{};
  std::vector<SpriteSpec> sprites;  // creation order: back to front within each layer
};

inline int bytes_of(LONG format) { return format == ZXR_FORMAT_ARGB32 ? 4 : format == WMX_FORMAT_RGB565 ? 2 : 3; }

// Source pixels with six spare columns and rows of zeros: the smooth kernels read one pixel and
// one row past the area they draw.
inline void give_pixels(SpriteSpec& s, std::mt19937& rng) {
  const int bpp = bytes_of(s.format);
  s.stride = (s.width + 6) * bpp;
  s.pixels = std::make_shared<std::vector<BYTE>>(static_cast<std::size_t>(s.stride) * (s.height + 6), 0);
  std::uniform_int_distribution<int> byte(0, 255);
  for (LONG y = 0; y < s.height; ++y)
    for (LONG x = 0; x < s.width; ++x) {
      BYTE* p = s.pixels->data() + static_cast<std::size_t>(y) * s.stride + static_cast<std::size_t>(x) * bpp;
      if (s.format == ZXR_FORMAT_ARGB32) {
        // Whole groups of clear and opaque pixels beside partial ones, colours premultiplied.
        const int pick = byte(rng) % 3;
        const int alpha = pick == 0 ? 0 : pick == 1 ? 255 : byte(rng);
        p[0] = static_cast<BYTE>(alpha);
        for (int c = 1; c < 4; ++c) p[c] = static_cast<BYTE>(alpha == 0 ? 0 : byte(rng) % (alpha + 1));
      } else {
        for (int c = 0; c < bpp; ++c) p[c] = static_cast<BYTE>(byte(rng));
      }
    }
}

// A few fills, translucent fills and pictures (24-bit and 32-bit) lying in and across an
// element sprite of width x height before scaling.
inline std::shared_ptr<ElementSource> give_elements(std::mt19937& rng, LONG width, LONG height) {
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  auto source = std::make_shared<ElementSource>();
  const int fills = pick(0, 2), pictures = pick(1, 3);
  source->fills.reserve(static_cast<std::size_t>(fills));
  source->images.reserve(static_cast<std::size_t>(pictures));
  for (int i = 0; i < fills; ++i) {
    const bool translucent = pick(0, 1) == 0;
    const DWORD colour = translucent ? (static_cast<DWORD>(pick(0, 0xFFFFFF)) << 8) | static_cast<DWORD>(pick(0, 255))
                                     : static_cast<DWORD>(pick(0, 0xFFFFFF));
    source->fills.push_back({pick(-10, width), pick(-10, height), pick(1, 60), pick(1, 60), colour});
    source->entries.push_back({static_cast<DWORD>(translucent ? ZXR_ELEMENT_BLEND_FILL : ZXR_ELEMENT_FILL),
                               &source->fills.back()});
  }
  for (int i = 0; i < pictures; ++i) {
    SpriteSpec picture;
    picture.format = pick(0, 1) == 0 ? ZXR_FORMAT_RGB24 : ZXR_FORMAT_ARGB32;
    picture.width = pick(1, 70);
    picture.height = pick(1, 60);
    give_pixels(picture, rng);
    source->pictures.push_back(*picture.pixels);
    source->images.push_back({pick(-20, width), pick(-20, height), 0, source->pictures.back().data(), 0,
                              picture.stride, picture.width, picture.height});
    source->entries.push_back(
        {static_cast<DWORD>(picture.format == ZXR_FORMAT_RGB24 ? ZXR_ELEMENT_IMAGE24 : ZXR_ELEMENT_IMAGE32),
         &source->images.back()});
  }
  source->list.count = static_cast<DWORD>(source->entries.size());
  source->list.entries = source->entries.data();
  return source;
}

// Places the scene's layers and sprites on a display (which is bound and has no sprites yet).
inline void build_on(IWMX* display, Scene& scene) {
  for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) {
    ASSERT_EQ(display->SetLayerRect(l, &scene.layers[l].clip), S_OK);
    ASSERT_EQ(display->SetLayerScroll(l, scene.layers[l].originX, scene.layers[l].originY), S_OK);
  }
  for (SpriteSpec& s : scene.sprites) {
    ASSERT_EQ(display->CreateSprite(&s.handle, s.layer, s.x, s.y, s.width, s.height, s.scaleX, s.scaleY, s.format,
                                    s.bits(), s.stride, s.flags),
              S_OK);
    // Offsets of 0.25, 0.5 and 0.75 come from positions a fraction 1 - offset past a whole one
    // (the scenes give them to sprites at positive positions only).
    if (s.subX != 0.0f || s.subY != 0.0f) {
      const float x = static_cast<float>(s.x) + (s.subX == 0.0f ? 0.0f : 1.0f - s.subX);
      const float y = static_cast<float>(s.y) + (s.subY == 0.0f ? 0.0f : 1.0f - s.subY);
      ASSERT_EQ(display->SetSpritePositionF(s.handle, x, y), S_OK);
    }
  }
}

// The 0.32 steps the display derives from a sprite's scale.
struct SpriteSteps {
  DWORD x = 0;
  DWORD y = 0;
};
inline SpriteSteps steps_of(const SpriteSpec& s) {
  auto step = [](double value) { return static_cast<DWORD>(std::clamp(value, 0.0, 4294967295.0)); };
  if (s.scaleX > 1.0f) return {step(4294967296.0 / s.scaleX), step(4294967296.0 / s.scaleY)};
  if (s.scaleX < 1.0f) return {step(s.scaleX * 4294967296.0), step(s.scaleY * 4294967296.0)};
  return {};
}

// Where a scaled sprite's source walk starts on one axis: the sub-pixel offset over the scale,
// its whole part in source pixels and its fraction in the kernel's units (2^32 enlarging, the
// step reducing; scale x decides for both axes).
struct WalkStart {
  LONG whole = 0;
  DWORD fraction = 0;
};
inline WalkStart walk_start(const SpriteSpec& s, float sub, float scale, DWORD step) {
  if (sub == 0.0f) return {};
  const double phase = static_cast<double>(sub) / scale;
  const auto whole = static_cast<LONG>(phase);
  const double fraction = (phase - whole) * (s.scaleX > 1.0f ? 4294967296.0 : static_cast<double>(step));
  return {whole, static_cast<DWORD>(std::clamp(fraction, 0.0, 4294967295.0))};
}

// Draws one sprite whole, from the start of its source walk, over a 24-bit area of exactly its
// extent, with the kernel its kind and scale call for.
inline void draw_whole(IZXR* raster, const SpriteSpec& s, BYTE* area, LONG stride, LONG width, LONG height) {
  const SpriteSteps steps = steps_of(s);
  ZxrBlitBlock block{area, stride, width, height, s.bits(), s.stride, 0, 0, steps.x, steps.y};
  if (s.pixels && s.scaleX != 1.0f && !(s.flags & WMX_SPRITE_TILED)) {
    // Smooth 24-bit reductions across alone use every row as it is.
    const bool rowsAsTheyAre =
        s.format == ZXR_FORMAT_RGB24 && (s.flags & WMX_SPRITE_SMOOTH) && s.scaleX < 1.0f && s.scaleY == 1.0f;
    const WalkStart x = walk_start(s, s.subX, s.scaleX, steps.x);
    const WalkStart y = rowsAsTheyAre ? WalkStart{} : walk_start(s, s.subY, s.scaleY, steps.y);
    block.source += static_cast<std::ptrdiff_t>(y.whole) * s.stride +
                    static_cast<std::ptrdiff_t>(x.whole) * bytes_of(s.format);
    block.fractionX = x.fraction;
    block.fractionY = y.fraction;
  }
  const bool smooth = (s.flags & WMX_SPRITE_SMOOTH) != 0;
  if (s.format == WMX_FORMAT_COLOUR) {
    raster->Fill24(s.colour, area, width, height, stride);
    return;
  }
  if (s.format == WMX_FORMAT_BLEND_COLOUR) {
    raster->BlendFill24(&block);
    return;
  }
  if (s.format == WMX_FORMAT_ELEMENT) {
    ZxrSurface surface{area, ZXR_FORMAT_RGB24, stride, width, height};
    const RECT all{0, 0, width, height};
    raster->DrawElement(&surface, &s.elements->list, &all, s.scaleX, s.scaleY);
    return;
  }
  if (s.flags & WMX_SPRITE_TILED) {
    s.format == ZXR_FORMAT_RGB24 ? raster->TileBlit24(&block, 0, 0, s.width, s.height)
                                 : raster->TileBlit32(&block, 0, 0, s.width, s.height);
    return;
  }
  if (s.scaleX == 1.0f) {  // 1:1 whatever the scale y, no further than the source reaches
    block.width = std::min(width, s.width);
    block.height = std::min(height, s.height);
    if (s.format == ZXR_FORMAT_RGB24) raster->Blit24(&block);
    if (s.format == ZXR_FORMAT_ARGB32) raster->AlphaBlit32(&block);
    if (s.format == WMX_FORMAT_RGB565) raster->ConvertRgb565ToRgb24(&block);
    return;
  }
  const bool enlarge = s.scaleX > 1.0f;
  switch (s.format) {
    case ZXR_FORMAT_RGB24:
      if (enlarge) {
        smooth ? raster->Magnify24(&block) : raster->MagnifyBlit24(&block);
      } else if (!smooth) {
        raster->ShrinkBlit24(&block);
      } else {
        s.scaleY != 1.0f ? raster->ShrinkSmooth24(&block) : raster->ShrinkWidth24(&block);
      }
      break;
    case ZXR_FORMAT_ARGB32:
      if (enlarge) {
        smooth ? raster->AlphaMagnifySmooth32(&block) : raster->AlphaMagnifyBlit32(&block);
      } else {
        smooth ? raster->AlphaShrinkSmooth32(&block) : raster->AlphaShrinkBlit32(&block);
      }
      break;
    case WMX_FORMAT_RGB565:  // the scenes reduce 16-bit pixels only smoothly
      s.scaleX == 0.5f && s.scaleY == 0.5f ? raster->HalveRgb565ToRgb24(&block)
                                           : raster->ShrinkSmoothRgb565ToRgb24(&block);
      break;
    default:
      break;
  }
}

// The reference picture: 24-bit rows of (width x 3 + 3) & ~3 bytes, black where nothing lies.
// Every visible sprite is drawn whole, back to front, onto a canvas of its own extent that
// holds what lies beneath it; only the part inside its layer's clip and the display is kept.
inline std::vector<BYTE> paint_reference(IZXR* raster, const Scene& scene, LONG& stride) {
  stride = (scene.width * 3 + 3) & ~3;
  std::vector<BYTE> picture(static_cast<std::size_t>(stride) * scene.height, 0);
  for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) {
    const LayerSpec& layer = scene.layers[l];
    for (const SpriteSpec& s : scene.sprites) {
      if (s.layer != l || (s.flags & WMX_SPRITE_HIDDEN)) continue;
      const LONG left = s.x + layer.originX, top = s.y + layer.originY;
      // The extent is the size times the scale in double precision, truncated.
      const auto width = static_cast<LONG>(s.width * static_cast<double>(s.scaleX));
      const auto height = static_cast<LONG>(s.height * static_cast<double>(s.scaleY));
      const LONG x0 = std::max({left, layer.clip.left, LONG{0}});
      const LONG y0 = std::max({top, layer.clip.top, LONG{0}});
      const LONG x1 = std::min({left + width, layer.clip.right, scene.width});
      const LONG y1 = std::min({top + height, layer.clip.bottom, scene.height});
      if (x0 >= x1 || y0 >= y1) continue;
      const LONG canvasStride = (width * 3 + 3) & ~3;
      std::vector<BYTE> canvas(static_cast<std::size_t>(canvasStride) * height, 0);
      auto kept_row = [&](LONG y) {
        return std::pair{picture.data() + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x0) * 3,
                         canvas.data() + static_cast<std::size_t>(y - top) * canvasStride +
                             static_cast<std::size_t>(x0 - left) * 3};
      };
      const std::size_t keptBytes = static_cast<std::size_t>(x1 - x0) * 3;
      for (LONG y = y0; y < y1; ++y) std::memcpy(kept_row(y).second, kept_row(y).first, keptBytes);
      draw_whole(raster, s, canvas.data(), canvasStride, width, height);
      for (LONG y = y0; y < y1; ++y) std::memcpy(kept_row(y).first, kept_row(y).second, keptBytes);
    }
  }
  return picture;
}

// A random scene over a width x height display: a few layers with their own clip rectangles
// and origins, sprites of every pixel kind, opaque and translucent colours, tiled pictures and
// element lists of fills and pictures, at scale 1, enlarged and reduced (by round and odd
// factors, and 1:1 across with another scale down), some hidden, some smooth, some drawn whole.
inline Scene random_scene(std::mt19937& rng, LONG width, LONG height) {
  Scene scene;
  scene.width = width;
  scene.height = height;
  auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
  for (LayerSpec& layer : scene.layers) {
    if (pick(0, 2) == 0) {
      layer.clip = RECT{0, 0, width, height};
    } else {
      const LONG l = pick(-10, width / 2), t = pick(-10, height / 2);
      layer.clip = RECT{l, t, l + pick(1, width), t + pick(1, height)};
    }
    layer.originX = pick(-25, 25);
    layer.originY = pick(-25, 25);
  }
  struct ScaleChoice {
    float x, y;
  };
  constexpr std::array<ScaleChoice, 16> scales{{{1, 1},
                                                {1, 1},
                                                {1, 1},
                                                {2, 2},
                                                {4, 2},
                                                {3, 3},
                                                {1.5f, 2.5f},
                                                {2, 1},
                                                {1, 2},
                                                {1, 0.5f},
                                                {0.5f, 0.5f},
                                                {0.3f, 0.7f},
                                                {0.75f, 1},
                                                {0.6f, 0.45f},
                                                {0.9f, 0.8f},
                                                {0.37f, 0.37f}}};
  const int count = pick(6, 40);
  for (int i = 0; i < count; ++i) {
    SpriteSpec s;
    s.layer = pick(0, WMX_LAYER_COUNT - 1);
    s.width = pick(1, 110);
    s.height = pick(1, 90);
    s.x = pick(-40, width);
    s.y = pick(-40, height);
    constexpr std::array<LONG, 6> kinds{ZXR_FORMAT_RGB24,  ZXR_FORMAT_ARGB32,       WMX_FORMAT_COLOUR,
                                        WMX_FORMAT_RGB565, WMX_FORMAT_BLEND_COLOUR, WMX_FORMAT_ELEMENT};
    s.format = kinds[static_cast<std::size_t>(pick(0, 5))];
    const ScaleChoice scale = scales[static_cast<std::size_t>(pick(0, scales.size() - 1))];
    s.scaleX = scale.x;
    s.scaleY = scale.y;
    if (pick(0, 1) == 0) s.flags |= WMX_SPRITE_SMOOTH;
    if (pick(0, 9) == 0) s.flags |= WMX_SPRITE_HIDDEN;
    if (pick(0, 4) == 0) s.flags |= WMX_SPRITE_DRAW_WHOLE;
    if ((s.format == ZXR_FORMAT_RGB24 || s.format == ZXR_FORMAT_ARGB32) && pick(0, 5) == 0)
      s.flags |= WMX_SPRITE_TILED;
    // 16-bit pixels are never enlarged, and reduced only smoothly.
    if (s.format == WMX_FORMAT_RGB565) {
      if (s.scaleX > 1.0f) s.scaleX = s.scaleY = 1.0f;
      if (s.scaleX < 1.0f) s.flags |= WMX_SPRITE_SMOOTH;
    }
    // Scaled pictures at positive positions, some of them a fraction of a pixel further on.
    const bool scaledPicture = (s.format == ZXR_FORMAT_RGB24 || s.format == ZXR_FORMAT_ARGB32 ||
                                s.format == WMX_FORMAT_RGB565) &&
                               s.scaleX != 1.0f && !(s.flags & WMX_SPRITE_TILED);
    if (scaledPicture && s.x >= 0 && s.y >= 0 && pick(0, 2) == 0) {
      constexpr std::array<float, 4> offsets{0.0f, 0.25f, 0.5f, 0.75f};
      s.subX = offsets[static_cast<std::size_t>(pick(0, 3))];
      s.subY = offsets[static_cast<std::size_t>(pick(0, 3))];
    }
    // Element pictures are scaled alike in both axes.
    if (s.format == WMX_FORMAT_ELEMENT) s.scaleY = s.scaleX;
    if (s.format == WMX_FORMAT_ELEMENT) {
      s.elements = give_elements(rng, s.width, s.height);
    } else if (s.format == WMX_FORMAT_COLOUR || s.format == WMX_FORMAT_BLEND_COLOUR) {
      s.colour = static_cast<DWORD>(pick(0, 0xFFFFFF)) << (s.format == WMX_FORMAT_BLEND_COLOUR ? 8 : 0);
      if (s.format == WMX_FORMAT_BLEND_COLOUR) s.colour |= static_cast<DWORD>(pick(0, 255));
    } else {
      give_pixels(s, rng);
    }
    scene.sprites.push_back(std::move(s));
  }
  // Creation order per layer is back to front; keep the layers' sprites in the order made.
  std::stable_sort(scene.sprites.begin(), scene.sprites.end(),
                   [](const SpriteSpec& a, const SpriteSpec& b) { return a.layer < b.layer; });
  return scene;
}

// An opaque colour under everything, over the whole display: the display never clears what no
// sprite covers, so a scene that is repainted in parts (or tile by tile) needs one.
inline void add_backdrop(Scene& scene, DWORD colour) {
  scene.layers[0] = LayerSpec{RECT{0, 0, scene.width, scene.height}, 0, 0};
  SpriteSpec backdrop;
  backdrop.width = scene.width;
  backdrop.height = scene.height;
  backdrop.format = WMX_FORMAT_COLOUR;
  backdrop.colour = colour;
  scene.sprites.insert(scene.sprites.begin(), backdrop);
}

}  // namespace zxr::test
