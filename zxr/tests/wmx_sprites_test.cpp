// Sprites of the window display: hit tests, the flags the display keeps, extents under scale
// and position, order within a layer, and the checks on layer numbers.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/wmx_harness.h"

namespace {

using zxr::test::WmxHarness;

// A colour sprite has no pixel memory: the colour value itself travels in the pointer argument.
// Widening through uintptr_t first makes the cast well formed where pointers are wider than a
// DWORD. The result must never be dereferenced.
BYTE* colour_bits(DWORD colour) { return reinterpret_cast<BYTE*>(static_cast<std::uintptr_t>(colour)); }

// Each sprite gets its own layer and its own place, so the layer number answered identifies the
// hit as well as the pointer does. Only the hidden sprite overlaps the others.
TEST(WmxSprites, SpriteFromPointFollowsClipsCoverageAndOrder) {
  WmxHarness h(100, 100);
  IWMX* d = h.display();
  const RECT clip{10, 10, 90, 90};
  // Every layer gets the same clip, so the two edge cases miss whichever layer is looked at.
  for (LONG l = 0; l < WMX_LAYER_COUNT; ++l) ASSERT_EQ(d->SetLayerRect(l, &clip), S_OK);

  WmxSprite *colour = nullptr, *alpha = nullptr, *scaled = nullptr, *tiled = nullptr, *hidden = nullptr;
  ASSERT_EQ(d->CreateSprite(&colour, 2, 20, 20, 30, 30, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(0xFF), 0, 0),
            S_OK);
  // Alpha 0, 239, 240 and 255 in one row.
  std::vector<BYTE> alphaRow{0, 0, 0, 0, 239, 0, 0, 0, 240, 0, 0, 0, 255, 0, 0, 0};
  // The first byte of each four-byte pixel is the alpha here, so x = 60 to 63 meet 0, 239, 240 and
  // 255 in turn. The hit starts between 239 and 240.
  ASSERT_EQ(d->CreateSprite(&alpha, 5, 60, 60, 4, 1, 1.0f, 1.0f, ZXR_FORMAT_ARGB32, alphaRow.data(), 16, 0), S_OK);
  std::vector<BYTE> picture(10 * 10 * 3, 0);
  // At scale 2 the picture spans x = 20 to 40, but the added half moves the lookup: x = 39 gives
  // 9.5 + 0.5 = 10, one column past the last.
  ASSERT_EQ(d->CreateSprite(&scaled, 3, 20, 60, 10, 10, 2.0f, 2.0f, ZXR_FORMAT_RGB24, picture.data(), 30, 0), S_OK);
  // A 2 x 1 tile, opaque then clear, repeated over 8 x 1.
  std::vector<BYTE> tile{255, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(d->CreateSpriteArea(&tiled, 4, 60, 40, 8, 1, WMX_SPRITE_TILED), S_OK);
  // After the format come the pitch in bytes, the width and the height: 8 bytes hold the two
  // pixels of the single row.
  const ZxrSurface tileSource{tile.data(), ZXR_FORMAT_ARGB32, 8, 2, 1};
  ASSERT_EQ(d->SetSpriteSource(tiled, &tileSource), S_OK);
  // This one covers the whole display, so every point inside the clip that expects no sprite also
  // proves that hidden sprites are skipped.
  ASSERT_EQ(d->CreateSprite(&hidden, 15, 0, 0, 100, 100, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(0), 0,
                            WMX_SPRITE_HIDDEN),
            S_OK);

  struct Case {
    LONG x, y;
    WmxSprite* sprite;
    LONG layer;
  };
  const Case cases[] = {
      {10, 30, nullptr, 0},  // on the clip's left edge: strictly outside
      {30, 10, nullptr, 0},  // on its top edge
      {20, 20, colour, 2},
      {50, 50, colour, 2},   // colours reach their right and bottom edge
      {51, 51, nullptr, 0},
      {60, 60, nullptr, 0},  // alpha 0
      {61, 60, nullptr, 0},  // alpha 239
      {62, 60, alpha, 5},    // alpha 240
      {63, 60, alpha, 5},
      {38, 60, scaled, 3},   // (38 - 20) / 2 + 0.5: source column 9
      {39, 60, nullptr, 0},  // source column 10: outside the 10 x 10 picture
      {64, 40, tiled, 4},    // column 4 wraps to the tile's opaque column 0
      {65, 40, nullptr, 0},  // column 5 wraps to its clear column 1
  };
  // Both outputs start with values that a miss must overwrite: layer -1 has to become 0, and the
  // sprite has to become null. A miss still returns S_OK and reports layer 0, so only the null
  // pointer tells it from a hit in layer 0.
  for (const Case& c : cases) {
    LONG layer = -1;
    WmxSprite* found = colour;
    ASSERT_EQ(d->SpriteFromPoint(&layer, &found, c.x, c.y), S_OK);
    EXPECT_EQ(found, c.sprite) << "(" << c.x << ", " << c.y << ")";
    EXPECT_EQ(layer, c.layer) << "(" << c.x << ", " << c.y << ")";
  }
  EXPECT_EQ(d->Unsupported12(1, 2, 3, 4), -1);
  EXPECT_EQ(d->Unsupported13(1), -1);
}

// Both sprites contain (15, 15), so the answer depends on their order within layer 1 and, later,
// on the deletion.
TEST(WmxSprites, SpriteFromPointInLayerUsesTheLastComposition) {
  WmxHarness h(100, 100);
  IWMX* d = h.display();
  WmxSprite *back = nullptr, *front = nullptr;
  ASSERT_EQ(d->CreateSprite(&back, 1, 0, 0, 50, 50, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(0x10), 0, 0), S_OK);
  ASSERT_EQ(d->CreateSprite(&front, 1, 10, 10, 20, 20, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(0x20), 0, 0),
            S_OK);
  // The query by layer answers from what a composition gathered, so one has to run before the
  // first question.
  h.compose_and_show();
  WmxSprite* found = nullptr;
  ASSERT_EQ(d->SpriteFromPointInLayer(1, 15, 15, &found), S_OK);
  EXPECT_EQ(found, front);
  ASSERT_EQ(d->SpriteFromPointInLayer(2, 15, 15, &found), S_OK);
  EXPECT_EQ(found, nullptr);
  // A deletion since the composition rebuilds the list: the deleted sprite is never answered.
  ASSERT_EQ(d->DeleteSprite(front), S_OK);
  // The previous query left null in found, so a call that wrote nothing could not pass for the
  // right answer.
  ASSERT_EQ(d->SpriteFromPointInLayer(1, 15, 15, &found), S_OK);
  EXPECT_EQ(found, back);
}

TEST(WmxSprites, TheDisplayKeepsTheSeeThroughFlag) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  struct Case {
    LONG format;
    DWORD flags;
    bool seeThrough;
  };
  // The flag follows from the format and the hidden state together: an opaque RGB24 sprite counts
  // as see-through once it is hidden.
  const Case cases[] = {
      {ZXR_FORMAT_RGB24, 0, false},          {ZXR_FORMAT_ARGB32, 0, true},  {WMX_FORMAT_COLOUR, 0, false},
      {WMX_FORMAT_BLEND_COLOUR, 0, true},    {WMX_FORMAT_RGB565, 0, false}, {WMX_FORMAT_ELEMENT, 0, true},
      {ZXR_FORMAT_RGB24, WMX_SPRITE_HIDDEN, true},
      {ZXR_FORMAT_RGB24, WMX_SPRITE_SEE_THROUGH, false},  // the caller cannot set it
  };
  // 64 bytes are four rows of 16, enough for the widest case, 4 x 4 pixels of four bytes.
  std::vector<BYTE> pixels(64);
  for (const Case& c : cases) {
    WmxSprite* s = nullptr;
    ASSERT_EQ(d->CreateSprite(&s, 0, 0, 0, 4, 4, 1.0f, 1.0f, c.format, pixels.data(), 16, c.flags), S_OK);
    WmxSpriteInfo info{};
    ASSERT_EQ(d->GetSpriteInfo(s, &info), S_OK);
    EXPECT_EQ((info.flags & WMX_SPRITE_SEE_THROUGH) != 0, c.seeThrough) << "format " << c.format;
    EXPECT_EQ(info.format, c.format);
  }
  // Changes of source and flags recompute it.
  WmxSprite* s = nullptr;
  // The sprite starts opaque, so the flag seen after the change to ARGB32 must come from that
  // change.
  ASSERT_EQ(d->CreateSprite(&s, 0, 0, 0, 4, 4, 1.0f, 1.0f, ZXR_FORMAT_RGB24, pixels.data(), 12, 0), S_OK);
  WmxSpriteInfo info{};
  ASSERT_EQ(d->SetSpriteBits(s, ZXR_FORMAT_ARGB32, pixels.data(), 16), S_OK);
  ASSERT_EQ(d->GetSpriteInfo(s, &info), S_OK);
  EXPECT_NE(info.flags & WMX_SPRITE_SEE_THROUGH, 0u);
  // Clearing the flag succeeds but has no lasting effect: it is derived again from the ARGB32
  // source. Only the opaque source set below removes it.
  ASSERT_EQ(d->ClearSpriteFlags(s, WMX_SPRITE_SEE_THROUGH), S_OK);
  ASSERT_EQ(d->GetSpriteInfo(s, &info), S_OK);
  EXPECT_NE(info.flags & WMX_SPRITE_SEE_THROUGH, 0u);
  const ZxrSurface opaque{pixels.data(), ZXR_FORMAT_RGB24, 12, 4, 4};
  ASSERT_EQ(d->SetSpriteSource(s, &opaque), S_OK);
  ASSERT_EQ(d->GetSpriteInfo(s, &info), S_OK);
  EXPECT_EQ(info.flags & WMX_SPRITE_SEE_THROUGH, 0u);
}

TEST(WmxSprites, ExtentsFollowScaleSizeAndPosition) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  std::vector<BYTE> pixels(30 * 30 * 3);
  WmxSprite* s = nullptr;
  ASSERT_EQ(d->CreateSprite(&s, 1, 5, 5, 10, 10, 2.0f, 0.5f, ZXR_FORMAT_RGB24, pixels.data(), 30, 0), S_OK);
  struct Step {
    const char* name;
    HRESULT (*apply)(IWMX*, WmxSprite*);
    RECT extent;
  };
  // The steps build on each other, so their order matters: the size step still uses scale (1.5,
  // 1.25). Position and scaled size are cut to whole pixels separately. In the last step 7 * 1.5 =
  // 10.5 becomes 10 and 10.75 becomes 10, so right is 20; cutting the sum 21.25 would give 21.
  const Step steps[] = {
      {"created at (2, 0.5)", [](IWMX*, WmxSprite*) { return S_OK; }, {5, 5, 25, 10}},
      {"scale (1.5, 1.25)", [](IWMX* x, WmxSprite* y) { return x->SetSpriteScale(y, 1.5f, 1.25f); }, {5, 5, 20, 17}},
      {"size 7 x 9", [](IWMX* x, WmxSprite* y) { return x->SetSpriteSize(y, 7, 9); }, {5, 5, 15, 16}},
      {"position (-3, 8)", [](IWMX* x, WmxSprite* y) { return x->SetSpritePosition(y, -3, 8); }, {-3, 8, 7, 19}},
      {"position (10.75, 2.5)", [](IWMX* x, WmxSprite* y) { return x->SetSpritePositionF(y, 10.75f, 2.5f); },
       {10, 2, 20, 13}},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(step.apply(d, s), S_OK) << step.name;
    WmxSpriteInfoEx info{};
    ASSERT_EQ(d->GetSpriteInfoEx(s, &info), S_OK);
    EXPECT_EQ(info.left, step.extent.left) << step.name;
    EXPECT_EQ(info.top, step.extent.top) << step.name;
    EXPECT_EQ(info.right, step.extent.right) << step.name;
    EXPECT_EQ(info.bottom, step.extent.bottom) << step.name;
  }
  ASSERT_EQ(d->SetSpriteData(s, 0xCAFE), S_OK);
  DWORD value = 0;
  ASSERT_EQ(d->GetSpriteData(s, &value), S_OK);
  EXPECT_EQ(value, 0xCAFEu);
}

// The three sprites share one rectangle, so a hit test at (5, 5) shows which is in front; the rest
// of the order shows only through later moves.
TEST(WmxSprites, OrderWithinALayer) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  WmxSprite* s[3] = {};
  for (int i = 0; i < 3; ++i)
    ASSERT_EQ(d->CreateSprite(&s[i], 7, 0, 0, 20, 20, 1.0f, 1.0f, WMX_FORMAT_COLOUR, colour_bits(DWORD(i)), 0, 0),
              S_OK);
  // The result code is not checked here, but found starts as null, so a failed lookup cannot match
  // any of the sprites.
  auto top = [&] {
    LONG layer = 0;
    WmxSprite* found = nullptr;
    d->SpriteFromPoint(&layer, &found, 5, 5);
    return found;
  };
  EXPECT_EQ(top(), s[2]) << "a new sprite lies in front";
  struct Move {
    const char* name;
    HRESULT (IWMX::*op)(WmxSprite*);
    int sprite;
    int front;
  };
  // Each move starts from the order the previous one left, written back to front in the remarks.
  // Moving a sprite past the end it already occupies returns S_OK and changes nothing.
  const Move moves[] = {
      {"s2 to the back", &IWMX::MoveSpriteToBack, 2, 1},     // 2 0 1
      {"s1 backward", &IWMX::MoveSpriteBackward, 1, 0},      // 2 1 0
      {"s2 to the front", &IWMX::MoveSpriteToFront, 2, 2},   // 1 0 2
      {"s2 forward, already front", &IWMX::MoveSpriteForward, 2, 2},
      {"s1 forward", &IWMX::MoveSpriteForward, 1, 2},        // 0 1 2
      {"s1 forward again", &IWMX::MoveSpriteForward, 1, 1},  // 0 2 1
      {"s0 backward, already back", &IWMX::MoveSpriteBackward, 0, 1},
  };
  for (const Move& m : moves) {
    ASSERT_EQ((d->*m.op)(s[m.sprite]), S_OK) << m.name;
    EXPECT_EQ(top(), s[m.front]) << m.name;
  }
  // The order is 0 2 1 at this point, so deleting s1 removes the front sprite and uncovers s2.
  ASSERT_EQ(d->DeleteSprite(s[1]), S_OK);
  EXPECT_EQ(top(), s[2]);
  ASSERT_EQ(d->MoveSpriteToBack(s[2]), S_OK);
  EXPECT_EQ(top(), s[0]) << "indices were renumbered after the deletion";
}

// Layers are 0..15: anything else is refused before any state is touched.
TEST(WmxSprites, LayerNumbersOutsideTheSixteenAreRefused) {
  WmxHarness h(64, 64);
  IWMX* d = h.display();
  const RECT r{0, 0, 10, 10};
  // -1 and 16 are the nearest values outside the range on either side; 1000 lies far beyond it.
  for (LONG layer : {-1L, 16L, 1000L}) {
    WmxSprite* s = reinterpret_cast<WmxSprite*>(1);
    // Null bits are simply colour 0 for this format, so the layer number is the only argument here
    // that is out of range.
    EXPECT_EQ(d->CreateSprite(&s, layer, 0, 0, 4, 4, 1.0f, 1.0f, WMX_FORMAT_COLOUR, nullptr, 0, 0), E_INVALIDARG);
    EXPECT_EQ(d->CreateSpriteArea(&s, layer, 0, 0, 4, 4, 0), E_INVALIDARG);
    EXPECT_EQ(d->SetLayerRect(layer, &r), E_INVALIDARG);
    EXPECT_EQ(d->SetLayerScroll(layer, 1, 1), E_INVALIDARG);
    EXPECT_EQ(d->OffsetLayer(layer, 1, 1), E_INVALIDARG);
    EXPECT_EQ(d->ScrollLayer(layer, 1, 1), E_INVALIDARG);
    LONG x = 0, y = 0;
    EXPECT_EQ(d->GetLayerOrigin(layer, &x, &y), E_INVALIDARG);
    EXPECT_EQ(d->SpriteFromPointInLayer(layer, 1, 1, &s), E_INVALIDARG);
  }
  LONG x = 0, y = 0;
  // Layer 15 is the highest valid number and must be accepted. SetLayerScroll sets the origin and
  // OffsetLayer adds to it: (3, 4) plus (-1, 2) gives (2, 6).
  ASSERT_EQ(d->SetLayerScroll(15, 3, 4), S_OK);
  ASSERT_EQ(d->OffsetLayer(15, -1, 2), S_OK);
  ASSERT_EQ(d->GetLayerOrigin(15, &x, &y), S_OK);
  EXPECT_EQ(x, 2);
  EXPECT_EQ(y, 6);
}

}  // namespace
