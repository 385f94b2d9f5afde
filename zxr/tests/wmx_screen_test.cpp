// Binding, display rectangles, tile mode, the 8-bit palette, hidden windows and layer scrolling
// of the window display, seen on the headless desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "support/wmx_harness.h"
#include "support/wmx_scene.h"

namespace {

using zxr::test::WmxHarness;

constexpr std::uint32_t kUntouched = 0x123456;
constexpr DWORD kFill = 0x00A0B0;  // opaque colour sprite 0x00RRGGBB

BYTE* colour_bits(DWORD colour) { return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(colour)); }

void paint_window(HWND window, std::uint32_t rgb) {
  HDC dc = GetDC(window);
  RECT all{};
  GetClientRect(window, &all);
  HBRUSH brush = CreateSolidBrush(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF));
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  ReleaseDC(window, dc);
}

void expect_scene_shown(WmxHarness& h, const zxr::test::Scene& scene, const norv::desktop::Image& shown,
                        const char* what) {
  LONG stride = 0;
  const std::vector<BYTE> reference = zxr::test::paint_reference(h.raster(), scene, stride);
  EXPECT_EQ(zxr::test::first_difference(shown, zxr::test::as_rgb(reference, scene.width, scene.height, stride),
                                        scene.width, scene.height),
            "")
      << what;
}

TEST(WmxScreen, InitializeChecksWindowAndRectangle) {
  WmxHarness h(120, 80);
  IWMX* d = h.display();
  EXPECT_EQ(d->Initialize(nullptr, 0, nullptr, 1, 120, 80), WMX_E_NO_WINDOW);
  // The caller's rectangle moves the client edges; the result is written back.
  RECT inset{20, 10, -30, -20};
  EXPECT_EQ(d->Initialize(h.window(), WMX_INIT_RECT, &inset, 1, 120, 80), S_OK);
  EXPECT_EQ(inset.left, 20);
  EXPECT_EQ(inset.top, 10);
  EXPECT_EQ(inset.right, 90);
  EXPECT_EQ(inset.bottom, 60);
  RECT empty{60, 0, -60, 0};
  EXPECT_EQ(d->Initialize(h.window(), WMX_INIT_RECT, &empty, 1, 120, 80), WMX_E_EMPTY_RECT);
  EXPECT_EQ(empty.left, 60);
  EXPECT_EQ(empty.right, 60);
}

// A display rectangle inset in the client area (at Initialize or later) gets a back buffer that
// covers it whole: drawn inside, nothing outside.
TEST(WmxScreen, InsetDisplayRectangles) {
  WmxHarness h(120, 80);
  IWMX* d = h.display();
  RECT inset{20, 10, -30, -20};
  ASSERT_EQ(d->Initialize(h.window(), WMX_INIT_RECT, &inset, 1, 120, 80), S_OK);
  WmxSprite* fill = nullptr;
  ASSERT_EQ(d->CreateSprite(&fill, 0, -50, -50, 300, 300, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(kFill), 0, 0),
            S_OK);
  const RECT later{70, 40, 200, 200};  // cut to the client area: {70, 40, 120, 80}
  for (const RECT& display : {inset, later}) {
    ASSERT_EQ(d->SetDisplayRect(&display), S_OK);
    for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) ASSERT_EQ(d->SetLayerRect(l, &display), S_OK);
    paint_window(h.window(), kUntouched);
    const norv::desktop::Image shown = h.compose_and_show();
    const RECT inside{display.left, display.top, std::min<LONG>(display.right, 120), std::min<LONG>(display.bottom, 80)};
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        const bool in = x >= inside.left && x < inside.right && y >= inside.top && y < inside.bottom;
        ASSERT_EQ(shown.at(x, y), in ? kFill : kUntouched) << "(" << x << ", " << y << ")";
      }
  }
}

// Tile mode composes each present rectangle piece by piece into a 256 x 256 buffer: wide and
// flat rectangles (960 x 300 in 256-pixel tiles, 960 x 100 in tiles 654 wide; the window stays
// on the 1024-pixel screen) show the scene as full mode would.
TEST(WmxScreen, TileModeShowsTheWholeScene) {
  for (const SIZE size : {SIZE{960, 300}, SIZE{960, 100}}) {
    std::mt19937 rng(static_cast<unsigned>(size.cy));
    WmxHarness h(size.cx, size.cy, WMX_INIT_TILES);
    ASSERT_EQ(h.initResult(), S_OK);
    zxr::test::Scene scene = zxr::test::random_scene(rng, size.cx, size.cy);
    zxr::test::add_backdrop(scene, 0x102030);
    zxr::test::build_on(h.display(), scene);
    expect_scene_shown(h, scene, h.compose_and_show(), size.cy == 300 ? "960 x 300" : "960 x 100");
  }
}

// In tile mode nothing is composed ahead: Refresh draws nothing, and a change shows only once
// its place is presented.
TEST(WmxScreen, TileModeShowsChangesOnlyWhenPresented) {
  WmxHarness h(64, 64, WMX_INIT_TILES);
  IWMX* d = h.display();
  WmxSprite* fill = nullptr;
  ASSERT_EQ(d->CreateSprite(&fill, 0, 0, 0, 64, 64, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(kFill), 0, 0), S_OK);
  paint_window(h.window(), kUntouched);
  EXPECT_EQ(d->Refresh(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(h.window()).at(10, 10), kUntouched);
  EXPECT_EQ(d->InvalidateSprite(fill), S_OK);
  EXPECT_EQ(d->Present(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(h.window()).at(10, 10), kFill);
}

TEST(WmxScreen, HiddenWindowDropsThePresentList) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  WmxSprite* fill = nullptr;
  ASSERT_EQ(d->CreateSprite(&fill, 0, 0, 0, 64, 64, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(kFill), 0, 0), S_OK);
  paint_window(h.window(), kUntouched);
  ASSERT_EQ(d->InvalidateSprite(fill), S_OK);
  ASSERT_EQ(d->Compose(), S_OK);
  ShowWindow(h.window(), SW_HIDE);
  EXPECT_EQ(d->Present(), S_OK);
  ShowWindow(h.window(), SW_SHOW);
  EXPECT_EQ(d->Present(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(h.window()).at(10, 10), kUntouched) << "the list was emptied";
  // ClearDirty empties it too.
  ASSERT_EQ(d->InvalidateSprite(fill), S_OK);
  ASSERT_EQ(d->ClearDirty(), S_OK);
  EXPECT_EQ(d->Present(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(h.window()).at(10, 10), kUntouched);
}

// Scrolling a layer moves what the window shows and composes only the uncovered strip; the
// result is the scene with the layer's new origin.
TEST(WmxScreen, ScrollLayerMovesTheWindowArea) {
  constexpr LONG kWidth = 160, kHeight = 120;
  std::mt19937 rng(3);
  WmxHarness h(kWidth, kHeight);
  zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
  for (zxr::test::LayerSpec& layer : scene.layers) layer = zxr::test::LayerSpec{RECT{0, 0, kWidth, kHeight}, 0, 0};
  for (zxr::test::SpriteSpec& s : scene.sprites) s.layer = 4;
  zxr::test::add_backdrop(scene, 0x203040);
  scene.sprites.front().layer = 4;
  scene.sprites.front().x = -100;
  scene.sprites.front().y = -100;
  scene.sprites.front().width = kWidth + 200;
  scene.sprites.front().height = kHeight + 200;
  zxr::test::build_on(h.display(), scene);
  h.compose_and_show();
  IWMX* d = h.display();

  // To the current origin: nothing happens, not even a presentation of what is pending.
  ASSERT_EQ(d->InvalidateSprite(scene.sprites.back().handle), S_OK);
  ASSERT_EQ(d->SetSpriteFlags(scene.sprites.back().handle, WMX_SPRITE_HIDDEN), S_OK);
  const norv::desktop::Image before = norv::desktop::capture_window(h.window());
  EXPECT_EQ(d->ScrollLayer(4, 0, 0), S_OK);
  EXPECT_EQ(zxr::test::first_difference(norv::desktop::capture_window(h.window()), before.pixels, kWidth, kHeight),
            "");
  ASSERT_EQ(d->ClearSpriteFlags(scene.sprites.back().handle, WMX_SPRITE_HIDDEN), S_OK);
  ASSERT_EQ(d->ClearComposeList(), S_OK);
  ASSERT_EQ(d->ClearDirty(), S_OK);

  EXPECT_EQ(d->ScrollLayer(4, 13, -7), S_OK);
  LONG x = 0, y = 0;
  ASSERT_EQ(d->GetLayerOrigin(4, &x, &y), S_OK);
  EXPECT_EQ(x, 13);
  EXPECT_EQ(y, -7);
  ASSERT_EQ(d->Compose(), S_OK);
  ASSERT_EQ(d->Present(), S_OK);
  scene.layers[4].originX = 13;
  scene.layers[4].originY = -7;
  expect_scene_shown(h, scene, norv::desktop::capture_window(h.window()), "scrolled by (13, -7)");
}

TEST(WmxScreen, PaletteOfEightBitScreens) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "8", 1), 0);
  WmxHarness h(64, 64);
  ASSERT_EQ(h.initResult(), S_OK);
  IWMX* d = h.display();
  EXPECT_EQ(d->CreateDisplayPalette(0), S_OK) << "built once, when the depth was read";
  WmxSprite* fill = nullptr;
  ASSERT_EQ(d->CreateSprite(&fill, 0, 0, 0, 64, 64, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(0), 0, 0), S_OK);
  h.compose_and_show();
  HDC screen = GetDC(nullptr);
  PALETTEENTRY system[256]{};
  ASSERT_EQ(GetSystemPaletteEntries(screen, 0, 256, system), 256u);
  ReleaseDC(nullptr, screen);
  struct Entry {
    int index;
    BYTE red, green, blue;
  };
  // 16 chroma pairs by 14 luminance steps from entry 10.
  const Entry entries[] = {
      {10, 0, 38, 0},                   // first pair, black step
      {10 + 13, 225, 255, 140},         // first pair, white step
      {10 + 14 * 15 + 13, 255, 201, 255},  // last pair, white step
      {10 + 14 * 6, 0, 0, 0},           // the neutral pair (Cb 0, Cr 0), black
  };
  for (const Entry& e : entries) {
    EXPECT_EQ(system[e.index].peRed, e.red) << e.index;
    EXPECT_EQ(system[e.index].peGreen, e.green) << e.index;
    EXPECT_EQ(system[e.index].peBlue, e.blue) << e.index;
  }
}

TEST(WmxScreen, NoPaletteOnTrueColourScreens) {
  WmxHarness h(64, 64);
  EXPECT_EQ(h.display()->CreateDisplayPalette(0), -1);
}

}  // namespace
