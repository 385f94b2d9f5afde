// Random sprite scenes for the window display, and the plain painter's reference: every visible
// sprite drawn whole, back to front, with the kernel its kind and scale call for.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "zxr/iwmx.h"
#include "zxr/izxr.h"

namespace zxr::test {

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
  LONG stride = 0;
  WmxSprite* handle = nullptr;

  BYTE* bits() const {
    if (pixels) return pixels->data();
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

// Source pixels with two spare columns and rows of zeros: the smooth kernels read one pixel and
// one row past the area they draw.
inline void give_pixels(SpriteSpec& s, std::mt19937& rng) {
  const int bpp = bytes_of(s.format);
  s.stride = (s.width + 2) * bpp;
  s.pixels = std::make_shared<std::vector<BYTE>>(static_cast<std::size_t>(s.stride) * (s.height + 2), 0);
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

// Places the scene's layers and sprites on a display (which is bound and has no sprites yet).
inline void build_on(IWMX* display, Scene& scene) {
  for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) {
    ASSERT_EQ(display->SetLayerRect(l, &scene.layers[l].clip), S_OK);
    ASSERT_EQ(display->SetLayerScroll(l, scene.layers[l].originX, scene.layers[l].originY), S_OK);
  }
  for (SpriteSpec& s : scene.sprites)
    ASSERT_EQ(display->CreateSprite(&s.handle, s.layer, s.x, s.y, s.width, s.height, s.scaleX, s.scaleY, s.format,
                                    s.bits(), s.stride, s.flags),
              S_OK);
}

// The reference picture: 24-bit rows of (width x 3 + 3) & ~3 bytes, black where nothing lies.
inline std::vector<BYTE> paint_reference(IZXR* raster, const Scene& scene, LONG& stride) {
  stride = (scene.width * 3 + 3) & ~3;
  std::vector<BYTE> picture(static_cast<std::size_t>(stride) * scene.height, 0);
  const RECT display{0, 0, scene.width, scene.height};
  for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) {
    const LayerSpec& layer = scene.layers[l];
    for (const SpriteSpec& s : scene.sprites) {
      if (s.layer != l || (s.flags & WMX_SPRITE_HIDDEN)) continue;
      const LONG left = s.x + layer.originX, top = s.y + layer.originY;
      const LONG right = left + static_cast<LONG>(s.width * s.scaleX);
      const LONG bottom = top + static_cast<LONG>(s.height * s.scaleY);
      const LONG x0 = std::max({left, layer.clip.left, display.left});
      const LONG y0 = std::max({top, layer.clip.top, display.top});
      const LONG x1 = std::min({right, layer.clip.right, display.right});
      const LONG y1 = std::min({bottom, layer.clip.bottom, display.bottom});
      if (x0 >= x1 || y0 >= y1) continue;
      LONG u = x0 - left, v = y0 - top;
      DWORD fractionX = 0, fractionY = 0, stepX = 0, stepY = 0;
      auto step = [](double value) { return static_cast<DWORD>(std::min(value, 4294967295.0)); };
      if (s.scaleX > 1.0f) {
        stepX = step(4294967296.0 / s.scaleX);
        stepY = step(4294967296.0 / s.scaleY);
      } else if (s.scaleX < 1.0f) {
        stepX = step(s.scaleX * 4294967296.0);
        stepY = step(s.scaleY * 4294967296.0);
      }
      if (s.scaleX != 1.0f || s.scaleY != 1.0f) {
        const double fx = u / static_cast<double>(s.scaleX), fy = v / static_cast<double>(s.scaleY);
        u = static_cast<LONG>(fx);
        v = static_cast<LONG>(fy);
        const double mx = s.scaleX > 1.0f ? 4294967296.0 : s.scaleX < 1.0f ? static_cast<double>(stepX) : 0.0;
        const double my = s.scaleX > 1.0f ? 4294967296.0 : s.scaleX < 1.0f ? static_cast<double>(stepY) : 0.0;
        fractionX = static_cast<DWORD>((fx - u) * mx);
        fractionY = static_cast<DWORD>((fy - v) * my);
      }
      const int bpp = bytes_of(s.format);
      ZxrBlitBlock block{picture.data() + static_cast<std::size_t>(y0) * stride + static_cast<std::size_t>(x0) * 3,
                         stride,
                         x1 - x0,
                         y1 - y0,
                         s.pixels ? s.pixels->data() + static_cast<std::size_t>(v) * s.stride +
                                        static_cast<std::size_t>(u) * bpp
                                  : s.bits(),
                         s.stride,
                         fractionX,
                         fractionY,
                         stepX,
                         stepY};
      const bool smooth = (s.flags & WMX_SPRITE_SMOOTH) != 0;
      switch (s.format) {
        case WMX_FORMAT_COLOUR:
          raster->Fill24(s.colour, block.destination, block.width, block.height, stride);
          break;
        case WMX_FORMAT_BLEND_COLOUR:
          raster->BlendFill24(&block);
          break;
        case ZXR_FORMAT_RGB24:
          if (s.scaleX == 1.0f) {
            block.width = std::min(block.width, s.width - u);
            block.height = std::min(block.height, s.height - v);
            if (block.width > 0 && block.height > 0) raster->Blit24(&block);
          } else if (s.scaleX > 1.0f) {
            smooth ? raster->Magnify24(&block) : raster->MagnifyBlit24(&block);
          } else if (!smooth) {
            raster->ShrinkBlit24(&block);
          } else {
            s.scaleY != 1.0f ? raster->ShrinkSmooth24(&block) : raster->ShrinkWidth24(&block);
          }
          break;
        case ZXR_FORMAT_ARGB32:
          if (s.scaleX == 1.0f) {
            block.width = std::min(block.width, s.width - u);
            block.height = std::min(block.height, s.height - v);
            if (block.width > 0 && block.height > 0) raster->AlphaBlit32(&block);
          } else if (s.scaleX > 1.0f) {
            smooth ? raster->AlphaMagnifySmooth32(&block) : raster->AlphaMagnifyBlit32(&block);
          } else {
            smooth ? raster->AlphaShrinkSmooth32(&block) : raster->AlphaShrinkBlit32(&block);
          }
          break;
        case WMX_FORMAT_RGB565:
          if (s.scaleX == 1.0f) {
            block.width = std::min(block.width, s.width - u);
            block.height = std::min(block.height, s.height - v);
            if (block.width > 0 && block.height > 0) raster->ConvertRgb565ToRgb24(&block);
          } else if (s.scaleX == 0.5f && s.scaleY == 0.5f) {
            raster->HalveRgb565ToRgb24(&block);
          } else {
            raster->ShrinkSmoothRgb565ToRgb24(&block);
          }
          break;
        default:
          break;
      }
    }
  }
  return picture;
}

// A random scene over a width x height display: a few layers with their own clip rectangles
// and origins, sprites of every pixel kind and opaque colours at scale 1 and enlarged 2 and 4 times, some hidden, some
// smooth, some drawn whole.
//
// Reduced sprites and sprites drawn 1:1 across under another scale y are left out: their pixels
// depend on where a piece starts (the reducing kernels walk the source from the piece's first
// pixel on; a 1:1 piece starts at its row divided by scale y), so cut into pieces they sample
// other source pixels than drawn whole. Translucent colours are left out too: the translucent
// fill blends a row's last groups of eight pixels with a shortcut, so its result depends on
// the width of the piece it fills.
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
  constexpr std::array<ScaleChoice, 5> scales{{{1, 1}, {1, 1}, {1, 1}, {2, 2}, {4, 2}}};
  const int count = pick(6, 40);
  for (int i = 0; i < count; ++i) {
    SpriteSpec s;
    s.layer = pick(0, WMX_LAYER_COUNT - 1);
    s.width = pick(1, 110);
    s.height = pick(1, 90);
    s.x = pick(-40, width);
    s.y = pick(-40, height);
    const int kind = pick(0, 3);
    s.format = std::array<LONG, 5>{ZXR_FORMAT_RGB24, ZXR_FORMAT_ARGB32, WMX_FORMAT_COLOUR, WMX_FORMAT_RGB565,
                                   WMX_FORMAT_BLEND_COLOUR}[kind];
    const ScaleChoice scale = scales[static_cast<std::size_t>(pick(0, scales.size() - 1))];
    s.scaleX = scale.x;
    s.scaleY = scale.y;
    if (pick(0, 1) == 0) s.flags |= WMX_SPRITE_SMOOTH;
    if (pick(0, 9) == 0) s.flags |= WMX_SPRITE_HIDDEN;
    if (pick(0, 4) == 0) s.flags |= WMX_SPRITE_DRAW_WHOLE;
    // 16-bit pixels are never enlarged.
    if (s.format == WMX_FORMAT_RGB565) s.scaleX = s.scaleY = 1.0f;
    if (s.format == WMX_FORMAT_COLOUR || s.format == WMX_FORMAT_BLEND_COLOUR) {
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
