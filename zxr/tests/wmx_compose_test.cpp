// The window display's composition: what Compose draws, with opaque sprites cut out, must be
// what painting every visible sprite whole, back to front, gives; and the compose list rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "support/wmx_harness.h"
#include "support/wmx_scene.h"

namespace {

using zxr::test::WmxHarness;

constexpr LONG kWidth = 320;
constexpr LONG kHeight = 240;

void expect_matches_painter(WmxHarness& h, const zxr::test::Scene& scene, const norv::desktop::Image& shown,
                            int seed) {
  LONG stride = 0;
  const std::vector<BYTE> reference = zxr::test::paint_reference(h.raster(), scene, stride);
  EXPECT_EQ(zxr::test::first_difference(shown, zxr::test::as_rgb(reference, kWidth, kHeight, stride), kWidth,
                                        kHeight),
            "")
      << "scene " << seed;
}

TEST(WmxCompose, RandomScenesMatchThePainter) {
  for (int seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    WmxHarness h(kWidth, kHeight);
    ASSERT_EQ(h.initResult(), S_OK);
    zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
    zxr::test::build_on(h.display(), scene);
    expect_matches_painter(h, scene, h.compose_and_show(), seed);
  }
}

// Only the places of moved sprites are invalidated (before and after the move); the picture
// must still be the whole scene painted afresh.
TEST(WmxCompose, InvalidatedPlacesOfMovedSpritesRepaintTheScene) {
  for (int seed = 20; seed <= 35; ++seed) {
    std::mt19937 rng(static_cast<unsigned>(seed));
    WmxHarness h(kWidth, kHeight);
    zxr::test::Scene scene = zxr::test::random_scene(rng, kWidth, kHeight);
    zxr::test::add_backdrop(scene, 0x304050);
    zxr::test::build_on(h.display(), scene);
    h.compose_and_show();
    IWMX* d = h.display();
    for (std::size_t i = 1; i < scene.sprites.size(); i += 3) {  // the backdrop (0) stays
      zxr::test::SpriteSpec& s = scene.sprites[i];
      ASSERT_EQ(d->InvalidateSprite(s.handle), S_OK);
      s.x += std::uniform_int_distribution<int>(-30, 30)(rng);
      s.y += std::uniform_int_distribution<int>(-30, 30)(rng);
      ASSERT_EQ(d->SetSpritePosition(s.handle, s.x, s.y), S_OK);
      s.subX = s.subY = 0.0f;
      ASSERT_EQ(d->InvalidateSprite(s.handle), S_OK);
    }
    ASSERT_EQ(d->Compose(), S_OK);
    const RECT whole{0, 0, kWidth, kHeight};
    ASSERT_EQ(d->InvalidateWindowRect(&whole), S_OK);
    ASSERT_EQ(d->Present(), S_OK);
    expect_matches_painter(h, scene, norv::desktop::capture_window(h.window()), seed);
  }
}

// A visible area sprite without a source (format 0) makes Compose fail with -1 whenever it has
// something to draw, which shows whether the compose list holds anything.
TEST(WmxCompose, ComposeListRules) {
  WmxHarness h(kWidth, kHeight);
  IWMX* d = h.display();
  WmxSprite* area = nullptr;
  ASSERT_EQ(d->CreateSpriteArea(&area, 0, 0, 0, kWidth, kHeight, 0), S_OK);

  const RECT outside{kWidth + 5, 0, kWidth + 50, 40};
  EXPECT_EQ(d->InvalidateRect(&outside), S_OK);
  EXPECT_EQ(d->Compose(), S_OK) << "a rectangle wholly outside adds nothing";

  const RECT inside{10, 10, 20, 20};
  EXPECT_EQ(d->InvalidateRect(&inside), S_OK);
  EXPECT_EQ(d->Compose(), -1);
  EXPECT_EQ(d->Compose(), -1) << "a failed composition keeps its list";
  EXPECT_EQ(d->ClearComposeList(), S_OK);
  EXPECT_EQ(d->Compose(), S_OK);

  // A hidden sprite is not invalidated by InvalidateSprite, and not drawn.
  WmxSprite* hidden = nullptr;
  ASSERT_EQ(d->CreateSpriteArea(&hidden, 3, 50, 50, 20, 20, WMX_SPRITE_HIDDEN), S_OK);
  EXPECT_EQ(d->InvalidateSprite(hidden), S_OK);
  EXPECT_EQ(d->Compose(), S_OK);
  ASSERT_EQ(d->SetSpriteFlags(area, WMX_SPRITE_HIDDEN), S_OK);
  EXPECT_EQ(d->InvalidateRect(&inside), S_OK);
  EXPECT_EQ(d->Compose(), S_OK);
}

// Kinds and tilings the kernels cannot draw stop the composition: -1 for unknown kinds and tiled
// 16-bit sprites; 0 with the list kept for 16-bit pixels enlarged or reduced without smoothing.
TEST(WmxCompose, UndrawableKindsStopTheComposition) {
  struct Case {
    const char* name;
    LONG format;
    float scale;
    DWORD flags;
    HRESULT result;
  };
  const Case cases[] = {
      {"unknown kind 6", 6, 1.0f, 0, -1},
      {"kind above 13", 14, 1.0f, 0, -1},
      {"tiled 16-bit", WMX_FORMAT_RGB565, 1.0f, WMX_SPRITE_TILED, -1},
      {"tiled colour", WMX_FORMAT_COLOUR, 1.0f, WMX_SPRITE_TILED, -1},
      {"16-bit enlarged", WMX_FORMAT_RGB565, 2.0f, WMX_SPRITE_SMOOTH, 0},
      {"16-bit reduced without smoothing", WMX_FORMAT_RGB565, 0.5f, 0, 0},
  };
  std::vector<BYTE> pixels(64 * 64 * 4, 0);
  for (const Case& c : cases) {
    WmxHarness h(64, 64);
    IWMX* d = h.display();
    WmxSprite* sprite = nullptr;
    ASSERT_EQ(d->CreateSprite(&sprite, 0, 0, 0, 16, 16, c.scale, c.scale, c.format, pixels.data(), 64, c.flags),
              S_OK);
    // An opaque colour above the stopping sprite, beside it: never drawn once composition stops.
    WmxSprite* colour = nullptr;
    ASSERT_EQ(d->CreateSprite(&colour, 1, 40, 40, 8, 8, 1.0f, 1.0f, WMX_FORMAT_COLOUR,
                              reinterpret_cast<BYTE*>(std::uintptr_t{0xFF0000}), 0, 0),
              S_OK);
    const RECT whole{0, 0, 64, 64};
    ASSERT_EQ(d->InvalidateRect(&whole), S_OK);
    EXPECT_EQ(d->Compose(), c.result) << c.name;
    ASSERT_EQ(d->InvalidateWindowRect(&whole), S_OK);
    ASSERT_EQ(d->Present(), S_OK);
    EXPECT_EQ(norv::desktop::capture_window(h.window()).at(44, 44), 0u) << c.name;
    EXPECT_EQ(d->Compose(), c.result) << c.name << ": the list is kept";
  }
}

TEST(WmxCompose, ScaleOneAcrossDrawsTheSourceOneToOne) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  // A 4 x 4 picture whose every pixel differs, stretched to twice its height by scale y only.
  std::vector<BYTE> pixels(4 * 3 * 6, 0);
  for (int i = 0; i < 16; ++i) pixels[static_cast<std::size_t>(i / 4 * 12 + i % 4 * 3)] = static_cast<BYTE>(10 + i);
  WmxSprite* backdrop = nullptr;
  ASSERT_EQ(d->CreateSprite(&backdrop, 0, 0, 0, 64, 64, 1.0f, 1.0f, WMX_FORMAT_COLOUR,
                            reinterpret_cast<BYTE*>(std::uintptr_t{0x203040}), 0, 0),
            S_OK);
  WmxSprite* sprite = nullptr;
  ASSERT_EQ(d->CreateSprite(&sprite, 0, 8, 8, 4, 4, 1.0f, 2.0f, ZXR_FORMAT_RGB24, pixels.data(), 12, 0), S_OK);
  WmxSpriteInfo info{};
  ASSERT_EQ(d->GetSpriteInfo(sprite, &info), S_OK);
  EXPECT_EQ(info.bottom - info.top, 8);
  const norv::desktop::Image shown = h.compose_and_show();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(shown.at(8 + x, 8 + y), static_cast<std::uint32_t>(10 + y * 4 + x));
  // Below the source's own rows nothing is read or drawn, and what lies beneath shows there.
  EXPECT_EQ(shown.at(8, 13), 0x203040u);
  EXPECT_EQ(shown.at(11, 15), 0x203040u);
}

}  // namespace
