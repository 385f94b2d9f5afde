// The render engine's tables and renderers: the normal and light tables, the light levels,
// spread powers, the lit colour of bulbs and dents, round-bevel corners, refused depths,
// clipping, shade bands, panel faces and rims, and a golden of every renderer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/render_engine.h"
#include "engine_fixture.h"
#include "look_pictures.h"

using ctlkit::NorvHeightMap;
using ctlkit::NormalZ;
using look_test::Canvas24;
using look_test::Engine;

namespace {

// An unweighted sum, from 0 to 765, which is enough to order two shades of one grey.
int Luma(std::uint32_t rgb) { return int((rgb >> 16) & 255) + int((rgb >> 8) & 255) + int(rgb & 255); }

TEST(RenderEngine, NormalTable) {
  // An entry's index is 32 * (y + 16) + (x + 16) for a tilt (x, y), so 528 is the flat one. Its
  // value is 16 * IntSqrt(256 * (289 - x * x - y * y)), or 0 once the squares reach 289; with no
  // tilt that is 16 * IntSqrt(73984) = 16 * 272.
  EXPECT_EQ(NormalZ(528), 272 * 16);
  EXPECT_EQ(NormalZ(0), 0);                 // tilt (-16, -16)
  EXPECT_EQ(NormalZ(512), 91 * 16);         // tilt (-16, 0): IntSqrt(256 x 33) = 91
  EXPECT_EQ(NormalZ(16), 91 * 16);          // tilt (0, -16)
  EXPECT_EQ(NormalZ(528 + 32 * 8 + 15), 0);  // 64 + 225 = 289: on the rim, no surface
}

TEST(RenderEngine, OneTableUnderBothIdentifiersAndTheUnloadFlag) {
  Engine engine;
  void* first = nullptr;
  void* second = nullptr;
  ASSERT_EQ(engine->NonDelegatingQueryInterface(IID_INorvRenderEngine, &first), S_OK);
  ASSERT_EQ(engine->NonDelegatingQueryInterface(IID_INorvRenderEngine2, &second), S_OK);
  EXPECT_EQ(first, second);
  // Each successful query added a reference. These two calls give them back and leave the
  // fixture's own.
  engine->Release();
  engine->Release();
  LONG unloaded = 1;
  EXPECT_EQ(engine->SetUnloadFlag(&unloaded), 0);
  // FALSE reports an unload, which writes 0 through the registered address. The flag starts at 1
  // so that the write can be seen.
  ctlkit::NorvRenderEngine::ClassInit(FALSE, &CLSID_NorvRenderEngine);
  EXPECT_EQ(unloaded, 0);
  unloaded = 1;
  ctlkit::NorvRenderEngine::ClassInit(FALSE, &CLSID_NorvRenderEngine);  // forgotten after use
  EXPECT_EQ(unloaded, 1);
  engine->SetUnloadFlag(&unloaded);
  // The registration is shared by all engines, not kept in one. Forgetting it here also matters
  // because it holds the address of a local variable that is gone once the test returns.
  Engine another;  // a new engine forgets the registration
  ctlkit::NorvRenderEngine::ClassInit(FALSE, &CLSID_NorvRenderEngine);
  EXPECT_EQ(unloaded, 1);
}

TEST(RenderEngine, DefaultLightOnTheFlatEntry) {
  Engine engine;
  EXPECT_EQ(engine->ambient_level(), 90);
  EXPECT_EQ(engine->diffuse_level(), 138);
  EXPECT_EQ(engine->specular_level(), 170);
  EXPECT_EQ(engine->specular_spread(), 5);
  // The ambient level is part of the diffuse entry: 90 + 138 * 51200 / 88576 = 90 + 79. Entry 0
  // has no surface, so it gets 0 and not even the ambient 90.
  EXPECT_EQ(engine->diffuse(528), 169);
  EXPECT_EQ(engine->specular(528), 18);
  EXPECT_EQ(engine->diffuse(0), 0);
  EXPECT_EQ(engine->specular(0), 0);
  // Tilted towards the light (up and left) is brighter than tilted away.
  EXPECT_GT(engine->diffuse(528 - 32 * 8 - 8), engine->diffuse(528 + 32 * 8 + 8));
}

TEST(RenderEngine, SetLightTakesOnlyLevelsInRange) {
  Engine engine;
  // The two levels may not add up to more than 255, so the diffuse level is cut from 100 to 255 -
  // 200 = 55.
  EXPECT_EQ(engine->SetLight(200, 100), 0);
  EXPECT_EQ(engine->ambient_level(), 200);
  EXPECT_EQ(engine->diffuse_level(), 55);
  // The answer is 0 here too, so a caller cannot learn from it that the levels stayed as they
  // were.
  EXPECT_EQ(engine->SetLight(0, 300), 0);
  EXPECT_EQ(engine->ambient_level(), 200);
  EXPECT_EQ(engine->diffuse_level(), 55);
  // The table follows the new levels without a further call: 200 + 31 = 231.
  EXPECT_EQ(engine->diffuse(528), 200 + 55 * 51200 / 88576);
}

TEST(RenderEngine, SpreadRaisesTheSpecularPower) {
  // Entry 528 under the default light: v = 3200, M = 5536; powers 1, 2, 4, 8 give
  // v = 3200, 1849, 617 and 68, and the byte 170 v / M.
  const std::vector<std::pair<LONG, int>> cases = {{1, 98}, {3, 56}, {6, 18}, {7, 2}};
  // Each doubling of the power squares v and divides by M, dropping the fraction: 3200 * 3200 /
  // 5536 = 1849, then 1849 * 1849 / 5536 = 617. Spread 6 gives the same 18 as the default 5, so
  // neighbouring spreads can share a power.
  for (const auto& [spread, expected] : cases) {
    Engine engine;
    EXPECT_EQ(engine->SetSpecular(170, spread), 0);
    EXPECT_EQ(engine->specular(528), expected) << spread;
  }
  Engine engine;
  engine->SetSpecular(300, 0);  // both out of range: nothing changes
  EXPECT_EQ(engine->specular_level(), 170);
  EXPECT_EQ(engine->specular_spread(), 5);
}

TEST(RenderEngine, LitColourFormula) {
  Engine engine;
  Canvas24 canvas(8, 8, 0);
  // Radius 0 leaves no slope, so the pixel read below is lit by the flat entry, 528.
  engine->DrawRoundBevel(canvas.header(), canvas.bits(), 0, 0, 8, 8, RGB(200, 100, 50), 0, 1, nullptr);
  const int d = engine->diffuse(528), s = engine->specular(528);
  // The highlight s both dims the surface colour and is added on top. With d = 169 and s = 18, a
  // channel of 200 becomes (238 * 169 * 200 >> 16) + 18 = 122 + 18 = 140. Three different channels
  // also pin down their order in the pixel.
  auto lit = [&](int c) { return (((256 - s) * d * c) >> 16) + s; };
  EXPECT_EQ(canvas.at(3, 3), std::uint32_t(lit(200) << 16 | lit(100) << 8 | lit(50)));  // 0xRRGGBB
}

TEST(RenderEngine, BulbLitTopLeftDentBottomRight) {
  Engine engine;
  Canvas24 bulb(40, 40, 0), dent(40, 40, 0);
  EXPECT_EQ(engine->DrawBulb(bulb.header(), bulb.bits(), 0, 0, 40, 40, RGB(120, 120, 120)), 0);
  EXPECT_EQ(engine->DrawDent(dent.header(), dent.bits(), 0, 0, 40, 40, RGB(120, 120, 120)), 0);
  // The two points lie opposite each other about the centre, so their slopes are mirrored. The
  // light comes from the upper left, and a dent turns the slopes round, which reverses the
  // comparison.
  EXPECT_GT(Luma(bulb.at(10, 10)), Luma(bulb.at(30, 30)));
  EXPECT_LT(Luma(dent.at(10, 10)), Luma(dent.at(30, 30)));
  EXPECT_EQ(bulb.at(0, 0), 0u);  // outside the ellipse
  // 3 / 2 - 1 is 0, so no ellipse is left. The answer 1 means that nothing was drawn, as it does
  // for shapes outside the bitmap.
  EXPECT_EQ(engine->DrawBulb(bulb.header(), bulb.bits(), 0, 0, 3, 3, 0), 1);  // half size minus one is 0
}

TEST(RenderEngine, RoundBevelRadiusFiveCornerRows) {
  Engine engine;
  Canvas24 canvas(30, 20, RGB(2, 2, 2));
  EXPECT_EQ(engine->DrawRoundBevel(canvas.header(), canvas.bits(), 0, 0, 30, 20, RGB(200, 200, 200), 5, 1, nullptr), 0);
  const int widths[] = {1, 3, 4, 4, 5};
  for (int row = 0; row < 5; ++row) {
    int drawn = 0, drawn_bottom = 0;
    for (int x = 0; x < 5; ++x) {
      // This counts drawn pixels and does not check which columns they are in. The widths are
      // those that the menu frame's test expects for radius 5.
      drawn += canvas.at(x, row) != RGB(2, 2, 2);
      drawn_bottom += canvas.at(29 - x, 19 - row) != RGB(2, 2, 2);
    }
    EXPECT_EQ(drawn, widths[row]) << row;
    EXPECT_EQ(drawn_bottom, widths[row]) << row;
  }
}

// Every renderer with its arguments; `x` and `y` place the shape.
struct Renderer {
  // Ends up in the golden's name, and the clipping test picks out the picture bevels by its first
  // letters.
  std::string name;
  std::function<HRESULT(ctlkit::NorvRenderEngine&, Canvas24&, LONG x, LONG y)> draw;
  // Not the same for all: the relief, the bulb and the dent answer 1, the others E_INVALIDARG.
  HRESULT refused;  // the answer for a bitmap of another depth
};

// Built on the first call and kept by a reference that is not given back, so the map lasts until
// the program ends. Two renderers read the same map, and one that changed it would alter what
// later tests draw.
NorvHeightMap* SampleRelief() {
  static NorvHeightMap* map = [] {
    HRESULT hr = S_OK;
    auto* m = static_cast<NorvHeightMap*>(NorvHeightMap::CreateObject(nullptr, &hr));
    m->NonDelegatingAddRef();
    m->Create(44, 34);
    m->AddRoundRaised(0, 0, 44, 34, 10, 1);
    m->AddBulb(12, 7, 20, 20);
    m->AddGrain(0, 0, 44, 34, 1);
    return m;
  }();
  return map;
}

Canvas24& SamplePicture() {
  static Canvas24 picture = [] {
    Canvas24 c(60, 50, 0);
    for (int y = 0; y < 50; ++y) {
      for (int x = 0; x < 60; ++x) {
        // Writes straight into the bottom-up bitmap, so row y sits at 49 - y. A row takes 60 * 3 =
        // 180 bytes, a multiple of 4, so there is no padding to skip. The bytes are blue, green
        // and red: blue grows across, green grows down and red alternates in 6-pixel squares, so a
        // picture read at the wrong offset shows.
        BYTE* p = c.bits() + std::size_t(49 - y) * 180 + std::size_t(x) * 3;
        p[0] = static_cast<BYTE>(x * 4);
        p[1] = static_cast<BYTE>(y * 5);
        p[2] = static_cast<BYTE>(((x / 6 + y / 6) % 2) * 120 + 60);
      }
    }
    return c;
  }();
  return picture;
}

const std::vector<Renderer>& Renderers() {
  // An entry added here goes through the refusal, clipping, top-down and golden tests alike. Those
  // tests place shapes of at most 44 x 34, so a larger one would no longer fit the canvases and
  // the compared areas.
  static const std::vector<Renderer> renderers = {
      {"relief", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawRelief(c.header(), c.bits(), x, y, SampleRelief(), RGB(90, 140, 210)); }, 1},
      {"shade_relief", [](auto& e, auto& c, LONG x, LONG y) { return e.ShadeRelief(c.header(), c.bits(), x, y, SampleRelief(), TRUE); }, E_INVALIDARG},
      {"bulb", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawBulb(c.header(), c.bits(), x, y, 44, 34, RGB(220, 60, 40)); }, 1},
      {"dent", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawDent(c.header(), c.bits(), x, y, 44, 34, RGB(60, 200, 90)); }, 1},
      {"round_bevel", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawRoundBevel(c.header(), c.bits(), x, y, 44, 34, RGB(200, 180, 120), 9, 1, nullptr); }, E_INVALIDARG},
      {"round_bevel_soft", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawRoundBevel(c.header(), c.bits(), x, y, 44, 30, RGB(200, 180, 120), 6, 3, nullptr); }, E_INVALIDARG},
      {"round_bevel_textured", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawRoundBevelTextured(c.header(), c.bits(), x, y, 44, 34, RGB(150, 150, 170), 9, 2, nullptr, 0); }, E_INVALIDARG},
      {"edge_frame", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawEdgeFrame(c.header(), c.bits(), x, y, 44, 34, RGB(180, 140, 90), 6, 1, nullptr); }, E_INVALIDARG},
      {"picture_bevel", [](auto& e, auto& c, LONG x, LONG y) { return e.ShadePictureBevel(c.header(), c.bits(), SamplePicture().header(), SamplePicture().bits(), x, y, 44, 34, 7); }, E_INVALIDARG},
      {"picture_bevel_textured", [](auto& e, auto& c, LONG x, LONG y) { return e.ShadePictureBevelTextured(c.header(), c.bits(), SamplePicture().header(), SamplePicture().bits(), x, y, 44, 34, 0, 7, 2); }, E_INVALIDARG},
      {"rim", [](auto& e, auto& c, LONG x, LONG y) { return e.RelightRimPlain(c.header(), c.bits(), x, y, 44, 34, 8, 1, nullptr); }, E_INVALIDARG},
      {"rim_groove", [](auto& e, auto& c, LONG x, LONG y) { return e.RelightRim(c.header(), c.bits(), x, y, 44, 34, 8, -2, nullptr, 0); }, E_INVALIDARG},
      {"panel_face", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawPanelFace(c.header(), c.bits(), x, y, 44, 34, 6, 10, 1, RGB(200, 170, 110), RGB(90, 60, 30), 1, 3, nullptr, FALSE, 0); }, E_INVALIDARG},
      {"panel_face_inverted", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawPanelFace(c.header(), c.bits(), x, y, 44, 34, 5, 8, 2, RGB(120, 160, 210), RGB(20, 40, 90), 0, 2, nullptr, TRUE, 0); }, E_INVALIDARG},
      {"panel_face_no_rim", [](auto& e, auto& c, LONG x, LONG y) { return e.DrawPanelFace(c.header(), c.bits(), x, y, 44, 34, 0, 10, 1, RGB(200, 170, 110), RGB(90, 60, 30), 1, 3, nullptr, FALSE, 0); }, E_INVALIDARG},
  };
  return renderers;
}

// The shade bands by (kind, part, flag), each over a 44 x 34 rectangle.
const std::vector<std::tuple<LONG, LONG, BOOL>>& Bands() {
  // The golden's name is made of kind and part without the flag, so each pair may appear once; two
  // entries differing just in the flag would share a golden.
  static const std::vector<std::tuple<LONG, LONG, BOOL>> bands = {
      {4, 3, FALSE}, {4, 4, FALSE}, {2, 2, FALSE}, {2, 1, FALSE}, {3, 2, FALSE}, {3, 3, FALSE}, {1, 4, FALSE}, {1, 1, FALSE}};
  return bands;
}

// The canvas every renderer draws on: a flat-lit face, so the rims have something to relight.
Canvas24 FlatFace(Engine& engine, int width, int height, bool top_down = false) {
  Canvas24 canvas(width, height, RGB(70, 90, 110), top_down);
  // With radius 0 the bevel covers the whole canvas in one lit colour. A channel of 170 becomes
  // 122 under the default light.
  engine->DrawRoundBevel(canvas.header(), canvas.bits(), 0, 0, width, height, RGB(170, 150, 130), 0, 1, nullptr);
  return canvas;
}

TEST(RenderEngine, RefusesOtherDepthsAndLeavesThemAlone) {
  Engine engine;
  for (int depth : {8, 16, 32}) {
    for (const auto& renderer : Renderers()) {
      Canvas24 canvas(60, 50, RGB(2, 2, 2), false, depth);
      const auto before = canvas.bytes();
      EXPECT_EQ(renderer.draw(*engine, canvas, 4, 4), renderer.refused) << renderer.name << " at " << depth;
      EXPECT_EQ(canvas.bytes(), before) << renderer.name;
    }
    Canvas24 canvas(60, 50, RGB(2, 2, 2), false, depth);
    const RECT rect{0, 0, 40, 30};
    EXPECT_EQ(engine->DrawShadeBand(canvas.header(), canvas.bits(), &rect, 2, 2, 0, 0, FALSE, 0), E_INVALIDARG);
    DWORD id = 0;
    // The buffer has the canvas's own size, which leaves the depth as the mismatch to refuse.
    engine->GetBuffer(&id, 60, 50);
    EXPECT_NE(engine->CopyBuffer(canvas.header(), canvas.bits(), id, nullptr), 0);
  }
}

TEST(RenderEngine, ShapesOutsideDrawNothingAndClippedOnesKeepTheirPixels) {
  Engine engine;
  for (const auto& renderer : Renderers()) {
    Canvas24 canvas = FlatFace(engine, 60, 50);
    const auto before = canvas.bytes();
    // At x = -50 a shape 44 wide ends 6 columns left of the bitmap, and at y = -40 one 34 high
    // ends 6 rows above it.
    EXPECT_EQ(renderer.draw(*engine, canvas, -50, 5), 1) << renderer.name;
    EXPECT_EQ(renderer.draw(*engine, canvas, 5, -40), 1) << renderer.name;
    EXPECT_EQ(canvas.bytes(), before) << renderer.name;
    if (renderer.name.starts_with("picture_bevel")) continue;  // reads its source at its own offset
    // Both start from fresh faces because the rims work on the pixels already there; a face that
    // was drawn on before would give another result.
    Canvas24 whole = FlatFace(engine, 60, 50), clipped = FlatFace(engine, 60, 50);
    renderer.draw(*engine, whole, 10, 8);
    renderer.draw(*engine, clipped, -12, -9);
    // The places differ by 22 columns and 17 rows. The limits 34 and 44 keep the compared pixels
    // inside the shape in both pictures.
    for (int y = 0; y + 17 < 34; ++y) {
      for (int x = 0; x + 22 < 44; ++x) {
        ASSERT_EQ(clipped.at(x, y), whole.at(x + 22, y + 17)) << renderer.name << " at " << x << "," << y;
      }
    }
  }
}

TEST(RenderEngine, TopDownBitmapsMatchBottomUpOnes) {
  Engine engine;
  for (const auto& renderer : Renderers()) {
    Canvas24 up = FlatFace(engine, 60, 50), down = FlatFace(engine, 60, 50, true);
    renderer.draw(*engine, up, 6, 7);
    renderer.draw(*engine, down, 6, 7);
    // The rims also read the bitmap, so a wrong row order would show in what they relight, not
    // just in where they draw.
    EXPECT_EQ(up.pixels(), down.pixels()) << renderer.name;
  }
}

TEST(RenderEngine, ClipRectangleLimitsTheShape) {
  Engine engine;
  Canvas24 canvas(60, 50, RGB(2, 2, 2));
  // The rectangle may reach past the bitmap and is cut to it. Its left and top edges are inside
  // and its right and bottom edges outside, so column 30 stays untouched.
  const RECT clip{-5, 10, 30, 200};
  EXPECT_EQ(engine->DrawRoundBevel(canvas.header(), canvas.bits(), 0, 0, 60, 50, RGB(200, 200, 200), 6, 1, &clip), 0);
  EXPECT_EQ(canvas.at(10, 9), RGB(2, 2, 2));
  EXPECT_EQ(canvas.at(30, 20), RGB(2, 2, 2));
  EXPECT_NE(canvas.at(10, 20), RGB(2, 2, 2));
  const RECT outside{70, 0, 90, 50};
  EXPECT_EQ(engine->DrawRoundBevel(canvas.header(), canvas.bits(), 0, 0, 60, 50, 0, 6, 1, &outside), 1);
}

TEST(RenderEngine, ShadeBandsThatDrawNothing) {
  Engine engine;
  Canvas24 canvas(60, 50, RGB(2, 2, 2));
  const auto before = canvas.bytes();
  const RECT rect{4, 4, 50, 40};
  // Both bands answer 0, not 1, so the answer does not tell a caller that no byte changed.
  EXPECT_EQ(engine->DrawShadeBand(canvas.header(), canvas.bits(), &rect, 3, 3, RGB(200, 0, 0), 1, FALSE, 0), 0);
  EXPECT_EQ(engine->DrawShadeBand(canvas.header(), canvas.bits(), &rect, 4, 4, RGB(200, 0, 0), 1, FALSE, 0), 0);
  EXPECT_EQ(canvas.bytes(), before);
  EXPECT_EQ(engine->DrawShadeBand(canvas.header(), canvas.bits(), nullptr, 2, 2, 0, 0, FALSE, 0), E_INVALIDARG);
}

TEST(RenderEngine, PanelFaceWithoutRimIsTheInnerColour) {
  Engine engine;
  Canvas24 face(40, 30, 0), flat(40, 30, 0);
  EXPECT_EQ(engine->DrawPanelFace(face.header(), face.bits(), 0, 0, 40, 30, 0, 8, 1, RGB(200, 170, 110), RGB(0, 0, 255), 0, 4, nullptr, FALSE, 0), 0);
  engine->DrawRoundBevel(flat.header(), flat.bits(), 0, 0, 40, 30, RGB(200, 170, 110), 0, 1, nullptr);
  // The middles of two edges are compared as well as the centre, because a leftover rim in the
  // blue second colour would show there first. The corners are left out: the face has radius 8 and
  // the flat one radius 0.
  EXPECT_EQ(face.at(20, 15), flat.at(20, 15));
  EXPECT_EQ(face.at(20, 0), flat.at(20, 0));
  EXPECT_EQ(face.at(0, 15), flat.at(0, 15));
}

TEST(RenderEngine, RimRelightsAFlatFaceAroundItsInterior) {
  Engine engine;
  Canvas24 canvas = FlatFace(engine, 60, 50);
  // Copied first, because the rim is relit in place and the old colours are lost.
  const Canvas24 before = canvas;
  EXPECT_EQ(engine->RelightRimPlain(canvas.header(), canvas.bits(), 0, 0, 60, 50, 8, 1, nullptr), 0);
  EXPECT_EQ(canvas.at(30, 25), before.at(30, 25));  // the interior is untouched
  // The inner row of the band has no tilt: the colour taken back and lit again stays within a step.
  for (int c = 0; c < 24; c += 8) {
    // Taking the light off a colour and putting it back both round to whole numbers, so exact
    // equality cannot be expected.
    EXPECT_NEAR(int((canvas.at(30, 7) >> c) & 255), int((before.at(30, 7) >> c) & 255), 2) << c;
  }
  EXPECT_NE(canvas.at(30, 3), before.at(30, 3));  // the middle of the ridge is tilted
}

TEST(RenderEngine, Goldens) {
  Engine engine;
  for (const auto& renderer : Renderers()) {
    Canvas24 canvas = FlatFace(engine, 52, 42);
    // At (4, 4) a 44 x 34 shape leaves a margin of 4 on each side of the 52 x 42 canvas, so the
    // golden also records that the surroundings stay as they were.
    EXPECT_EQ(renderer.draw(*engine, canvas, 4, 4), 0) << renderer.name;
    EXPECT_TRUE(look_test::MatchesGolden(canvas, "engine_" + renderer.name));
  }
  for (const auto& [kind, part, flag] : Bands()) {
    Canvas24 canvas = FlatFace(engine, 52, 42);
    const RECT rect{4, 4, 48, 38};
    EXPECT_EQ(engine->DrawShadeBand(canvas.header(), canvas.bits(), &rect, kind, part, RGB(40, 30, 20), 1, flag, 0), 0);
    EXPECT_TRUE(look_test::MatchesGolden(canvas, "engine_band_" + std::to_string(kind) + "_" + std::to_string(part)));
  }
}

}  // namespace
