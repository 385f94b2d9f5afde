// Element lists through the raster's interface: each kind drawn by DrawElement draws exactly
// what its own call draws, the clipping cases of the drawers, and display lists that draw what
// the element list draws.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "picture.h"
#include "raster_client.h"
#include "zxr/zxr_elements.h"

namespace zxr {
namespace {

using test::Picture;

constexpr int kWidth = 112, kHeight = 104;

// The surface only points into the picture's memory, so the picture must outlive it, and whatever
// is drawn through the surface appears in p.pixels().
ZxrSurface surface_of(Picture<Px24>& p) { return {p.bits(), ZXR_FORMAT_RGB24, p.stride(), p.width(), p.height()}; }
// Address of a 24-bit pixel: with a stride of 339 bytes, (10, 12) lies 12 * 339 + 30 = 4098 bytes
// in. Nothing is checked against the picture's size, so callers pass coordinates that are already
// clipped.
BYTE* at(Picture<Px24>& p, LONG x, LONG y) { return p.bits() + y * p.stride() + x * 3; }
// Rectangles that do not overlap give a result whose right is not beyond its left, or whose bottom
// is not beyond its top. Callers must test for that before using the differences as sizes.
RECT intersect(RECT a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Holds the source pictures that the records point to, so their memory stays valid for the whole
// test. Tests either go through expect_same or draw on two equal pictures themselves and compare
// them.
class Elements : public test::RasterClient {
 protected:
  void SetUp() override {
    RasterClient::SetUp();
    // The seed is fixed and differs from the one for the target pictures, so a failure repeats and
    // the sources do not share the targets' sequence.
    std::mt19937 rng(41);
    image24_.randomize(rng);
    image32_.premultiplied(rng);
    texture_.randomize(rng);
  }

  // Draws `entries` with DrawElement on one copy of a random picture and `expected` on another;
  // both must come out the same, and something must have changed.
  void expect_same(std::vector<ZxrElementEntry> entries, const RECT& clip, float scaleX, float scaleY,
                   const std::function<void(Picture<Px24>&, ZxrSurface&)>& expected) {
    std::mt19937 rng(42);
    // The 3 extra bytes per row make the stride 339 instead of 336, so a drawer that steps by
    // width * 3 instead of the stride slants its output and fails.
    Picture<Px24> a(kWidth, kHeight, 3), b(kWidth, kHeight, 3);
    a.randomize(rng);
    // Both targets start with the same noise, so pixels that neither side touches agree, and a
    // pixel written by only one side is very likely to differ.
    b.assign(a.pixels());
    const std::vector<Px24> start = a.pixels();
    ZxrElementList list{0, 0, static_cast<DWORD>(entries.size()), nullptr, entries.data()};
    ZxrSurface sa = surface_of(a), sb = surface_of(b);
    ASSERT_EQ(zxr_->DrawElement(&sa, &list, &clip, scaleX, scaleY), 0);
    expected(b, sb);
    EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
    // Without this check a case would also pass when both sides drew nothing, for example after a
    // mistake in its clip. It also means that cases expected to draw nothing cannot use this
    // helper.
    EXPECT_NE(a.pixels(), start) << "the case draws nothing";
  }

  Picture<Px24> image24_{40, 40};
  Picture<Px32> image32_{40, 40};
  Picture<Px24> texture_{256, 256};
};

TEST_F(Elements, FillsAndRulesDrawTheirClippedAreas) {
  const RECT clip{5, 4, 80, 50};
  // The first area lies inside the clip, the second is cut to 10 x 10 at the lower right, and the
  // third ends exactly where the clip begins, so it must draw nothing.
  const ZxrFillRecord fills[] = {{10, 10, 20, 15, 0x00112233}, {70, 40, 30, 30, 0x00445566}, {0, 0, 5, 4, 0x00FFFFFF}};
  const ZxrFillRecord translucent[] = {{-5, 20, 30, 10, 0x20406080}, {30, 30, 10, 10, 0x102030FF}};
  for (LONG kind : {ZXR_ELEMENT_FILL, ZXR_ELEMENT_BLEND_FILL}) {
    SCOPED_TRACE(kind);
    const ZxrFillRecord* records = kind == ZXR_ELEMENT_FILL ? fills : translucent;
    const DWORD count = kind == ZXR_ELEMENT_FILL ? 3 : 2;
    // The low word of an entry's kind selects the drawer and the high word gives the number of
    // consecutive records: three fills are (3 << 16) | kind. Entries with one record elsewhere in
    // these tests pass the bare kind.
    expect_same({{(count << 16) | DWORD(kind), records}}, clip, 1, 1, [&](Picture<Px24>& p, ZxrSurface&) {
      for (DWORD i = 0; i < count; ++i) {
        const ZxrFillRecord& f = records[i];
        const RECT r = intersect({f.x, f.y, f.x + f.width, f.y + f.height}, clip);
        // The fill at (0, 0) of size 5 x 4 becomes the empty rectangle 5, 4, 5, 4 here and is
        // skipped, so the direct calls only see positive sizes.
        if (r.right <= r.left || r.bottom <= r.top) continue;
        if (kind == ZXR_ELEMENT_FILL) {
          zxr_->Fill24(f.colour, at(p, r.left, r.top), r.right - r.left, r.bottom - r.top, p.stride());
        } else {
          // The block carries the colour in a pointer field. It is widened to pointer size first
          // and is a plain number, not the address of any pixels.
          const ZxrBlitBlock block{at(p, r.left, r.top), p.stride(), r.right - r.left, r.bottom - r.top,
                                   reinterpret_cast<const BYTE*>(std::uintptr_t{f.colour}), 0, 0, 0, 0, 0};
          zxr_->BlendFill24(&block);
        }
      }
    });
  }
  // Ruled lines: x 0, step 2, count 3 under a clip whose top is 1: rows 2 and 4 only.
  const ZxrRuleRecord rule{0, 0, 50, 2, 3, 0x00ABCDEF};
  // The clip also cuts the 50 columns to those from 3 up to 40, which is why each expected row
  // starts at x 3 and is 37 pixels long.
  expect_same({{ZXR_ELEMENT_RULED_LINES, &rule}}, {3, 1, 40, 60}, 1, 1, [&](Picture<Px24>& p, ZxrSurface&) {
    for (LONG row : {2, 4}) zxr_->Fill24(0x00ABCDEF, at(p, 3, row), 37, 1, p.stride());
  });
}

TEST_F(Elements, LinesAreCutAtTheClip) {
  // The right and bottom of a clip are exclusive, so a cut end lands on the last column or row
  // inside. In the second case y stops at 99, where x is 50 + 10 * 51 / 100 = 55.1, giving 55. In
  // the third x stops at 39, where y is 5 + 25 * 34 / 55 = 20.45, giving 20.
  const struct {
    ZxrLineRecord line;
    RECT clip;
    LONG x0, y0, x1, y1;  // what DrawLine24 is asked to draw
  } cases[] = {
      {{-10, 0, 10, 20, 0x00FF0000}, {0, 0, 100, 100}, 0, 10, 10, 20},
      {{50, 150, 60, 50, 0x0000FF00}, {0, 0, 100, 100}, 55, 99, 60, 50},
      {{5, 5, 60, 30, 0x000000FF}, {0, 0, 40, 40}, 5, 5, 39, 20},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.line.x0 << "," << c.line.y0);
    expect_same({{ZXR_ELEMENT_LINE, &c.line}}, c.clip, 1, 1, [&](Picture<Px24>& p, ZxrSurface&) {
      // The expected line is drawn afresh between the rounded cut points. It is not the full line
      // masked by the clip, whose pixels can differ slightly.
      zxr_->DrawLine24(p.bits(), p.stride(), c.x0, c.y0, c.x1, c.y1, c.line.colour);
    });
  }
  // Both ends lie left of column 0, so no part can be visible; the call must still return 0.
  const ZxrLineRecord outside{-10, -5, -2, 30, 0};
  Picture<Px24> p(kWidth, kHeight);
  const std::vector<Px24> before = p.pixels();
  ZxrSurface s = surface_of(p);
  const RECT clip{0, 0, kWidth, kHeight};
  EXPECT_EQ(zxr_->DrawLineElement(&s, &outside, &clip, 1, 1), 0);
  EXPECT_EQ(p.pixels(), before);
}

TEST_F(Elements, PicturesCopyFromTheClippedSourceColumn) {
  // At (30, 10), 40 x 40, clip left 50: the copy starts at source column 20 and writes 20 columns.
  const ZxrImageRecord picture{30, 10, 0, image24_.bits(), 0, image24_.stride(), 40, 40};
  const RECT clip{50, 0, kWidth, kHeight};
  expect_same({{ZXR_ELEMENT_IMAGE24, &picture}}, clip, 1, 1, [&](Picture<Px24>& p, ZxrSurface&) {
    zxr_->CopyBits24(image24_.bits() + 20 * 3, at(p, 50, 10), 20, 40, image24_.stride(), p.stride());
  });
}

TEST_F(Elements, EveryDrawerDrawsWhatItsOwnCallDraws) {
  // Each record reaches past the clip used below: this one loses 12 columns on the left at scale
  // 1, and the 32-bit picture loses 8 rows at the top and 2 columns on the right.
  const ZxrImageRecord picture24{-8, 20, 0, image24_.bits(), 0, image24_.stride(), 40, 40};
  const ZxrImageRecord picture32{50, -6, 0, image32_.bits(), 0, image32_.stride(), 40, 40};
  const ZxrGradientRecord gradients[] = {{2, 3, 50, 20, 0x000000FF, 0xFF0000FF, 0x00FF00FF, 0x0000FFFF},
                                         {60, 30, 40, 40, 0x80402010, 0x10204080, 0xFF0000FF, 0x00FF0020}};
  // Goes through the same kind as the blended gradients, but its four corner fields hold numbers
  // from 0 to 255 instead of packed colours.
  const ZxrGradientRecord levels[] = {{10, 10, 70, 40, 0, 255, 128, 64}};
  // Values are whole numbers shifted left by 16. The first pair of each corner runs from 0 to 255,
  // matching the 256 x 256 texture, and the second pair lies within the target picture.
  ZxrCorner corners[] = {{0, 0, 10 << 16, 2 << 16}, {255 << 16, 0, 90 << 16, 30 << 16}, {0, 255 << 16, 20 << 16, 70 << 16}};
  // The destination is left null with stride 0. The element drawer is given a surface to draw on,
  // while the direct call below has to fill these fields in itself.
  const ZxrTriangle quad{texture_.bits(), nullptr, texture_.stride(), 0, &corners[0], &corners[1], &corners[2]};
  const ZxrQuadRecord quads{0, 0, 1, &quad};
  const RECT clip{4, 2, 88, 58};
  const struct {
    const char* name;
    DWORD kind;
    const void* record;
    float scale;
    // The direct call each element is compared with. It must use the same record, clip and scale
    // as the entry, since the two are written out separately.
    std::function<HRESULT(IZXR*, ZxrSurface&)> own;
  } cases[] = {
      {"picture 24", ZXR_ELEMENT_IMAGE24, &picture24, 1,
       [&](IZXR* z, ZxrSurface& s) { return z->DrawImageElement24(&s, &picture24, &clip, 1, 1); }},
      {"picture 24 enlarged", ZXR_ELEMENT_IMAGE24, &picture24, 1.5f,
       [&](IZXR* z, ZxrSurface& s) { return z->DrawImageElement24(&s, &picture24, &clip, 1.5f, 1.5f); }},
      {"picture 24 reduced", ZXR_ELEMENT_IMAGE24, &picture24, 0.5f,
       [&](IZXR* z, ZxrSurface& s) { return z->DrawImageElement24(&s, &picture24, &clip, 0.5f, 0.5f); }},
      {"picture 32", ZXR_ELEMENT_IMAGE32, &picture32, 1,
       [&](IZXR* z, ZxrSurface& s) { return z->DrawImageElement32(&s, &picture32, &clip, 1, 1); }},
      {"picture 32 enlarged", ZXR_ELEMENT_IMAGE32, &picture32, 2,
       [&](IZXR* z, ZxrSurface& s) { return z->DrawImageElement32(&s, &picture32, &clip, 2, 2); }},
      {"gradients", (2u << 16) | ZXR_ELEMENT_GRADIENTS, gradients, 1,
       [&](IZXR* z, ZxrSurface& s) { return z->GradientRects24(&s, gradients, &clip, 2); }},
      {"blended gradients", (2u << 16) | ZXR_ELEMENT_BLEND_GRADIENTS, gradients, 1,
       [&](IZXR* z, ZxrSurface& s) { return z->BlendGradientRects24(&s, gradients, &clip, 2); }},
      {"darkening levels", ZXR_ELEMENT_BLEND_GRADIENTS, levels, 1,
       [&](IZXR* z, ZxrSurface& s) { return z->BlendGradientRects24(&s, levels, &clip, 1); }},
      {"transformed picture", ZXR_ELEMENT_QUADS, &quads, 1,
       [&](IZXR* z, ZxrSurface& s) {
         // The const record is shared with the element list, so the destination is set on a copy.
         ZxrTriangle copy = quad;
         copy.destination = s.bits;
         copy.destinationStride = s.stride;
         // The clip is 56 rows tall, so 64 entries suffice at one span a row. A taller clip would
         // need a larger array.
         ZxrSpan spans[64];
         LONG n = 0;
         const HRESULT hr = z->DrawQuad(&copy, spans, &n, 0, &clip);
         // DrawQuad only fills in the spans and their count; the pixels are written here. With n
         // starting at 0, a call that produces no spans draws nothing.
         for (LONG i = 0; i < n; ++i) z->ScaleSpanNearest24(&spans[i]);
         return hr;
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    expect_same({{c.kind, c.record}}, clip, c.scale, c.scale,
                [&](Picture<Px24>&, ZxrSurface& s) { EXPECT_EQ(c.own(zxr_, s), 0); });
  }
}

// The picture kernels are chosen by the horizontal scale and walk the rows the same way, so a
// vertical scale of another kind must not make them walk rows the picture does not have (its
// buffer ends at its last row): 1:1 across copies the picture at its own size, and an enlarging
// or reducing scale across with a vertical scale of another kind draws nothing.
TEST_F(Elements, PicturesWithMixedScalesStayInsideThePicture) {
  const ZxrImageRecord picture{6, 4, 0, image24_.bits(), 0, image24_.stride(), 40, 40};
  const RECT clip{0, 0, kWidth, kHeight};
  const struct {
    float scaleX, scaleY;
    bool drawsOneToOne;
  } cases[] = {{1.0f, 2.0f, true}, {1.0f, 0.5f, true}, {0.5f, 1.0f, false},
               {0.5f, 2.0f, false}, {2.0f, 1.0f, false}, {2.0f, 0.5f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.scaleX << " x " << c.scaleY);
    std::mt19937 rng(45);
    Picture<Px24> a(kWidth, kHeight), b(kWidth, kHeight);
    a.randomize(rng);
    b.assign(a.pixels());
    ZxrSurface sa = surface_of(a), sb = surface_of(b);
    EXPECT_EQ(zxr_->DrawImageElement24(&sa, &picture, &clip, c.scaleX, c.scaleY), 0);
    // For the other cases b keeps its starting noise, so the comparison proves that a was left
    // untouched.
    if (c.drawsOneToOne) {
      EXPECT_EQ(zxr_->DrawImageElement24(&sb, &picture, &clip, 1.0f, 1.0f), 0);
    }
    EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
  }
}

TEST_F(Elements, FillElementsScaleTheirSize) {
  const ZxrFillRecord fill{10, 12, 5, 4, 0x80C04020};
  const RECT clip{0, 0, 18, kHeight};
  // Only the size is scaled, never the position, and fractions are dropped: 5 x 4 at 0.5 gives 2 x
  // 2, and at 0.1 it gives nothing. At 2 the area is 10 x 8, and the clip's right edge at 18
  // leaves 8 x 8. Zero, negative and NaN scales all count as an empty area.
  const struct {
    float scale;
    LONG width, height;  // of the area drawn from (10, 12), after the clip
  } cases[] = {{2.0f, 8, 8}, {0.5f, 2, 2}, {1.0f, 5, 4}, {0.1f, 0, 0}, {0.0f, 0, 0}, {-1.0f, 0, 0}, {std::nanf(""), 0, 0}};
  for (const auto& c : cases) {
    for (bool blend : {false, true}) {
      SCOPED_TRACE(::testing::Message() << c.scale << (blend ? " blended" : ""));
      std::mt19937 rng(44);
      Picture<Px24> a(kWidth, kHeight), b(kWidth, kHeight);
      a.randomize(rng);
      b.assign(a.pixels());
      ZxrSurface s = surface_of(a);
      EXPECT_EQ(blend ? zxr_->DrawBlendFillElement(&s, &fill, &clip, c.scale, c.scale)
                      : zxr_->DrawFillElement(&s, &fill, &clip, c.scale, c.scale),
                0);
      // Cases with width 0 draw nothing on b, so they check that the element call leaves a
      // unchanged and still returns 0.
      if (c.width > 0 && blend) {
        const ZxrBlitBlock block{at(b, 10, 12), b.stride(), c.width, c.height, reinterpret_cast<const BYTE*>(std::uintptr_t{fill.colour}), 0, 0, 0, 0, 0};
        zxr_->BlendFill24(&block);
      } else if (c.width > 0) {
        zxr_->Fill24(fill.colour, at(b, 10, 12), c.width, c.height, b.stride());
      }
      EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
    }
  }
  const ZxrImageRecord picture{0, 0, 0, image24_.bits(), 0, image24_.stride(), 40, 40};
  Picture<Px24> p(kWidth, kHeight);
  const std::vector<Px24> before = p.pixels();
  ZxrSurface s = surface_of(p);
  // Pictures follow the same rule as fills: a scale of zero, or NaN on one axis alone, is no error
  // and draws nothing.
  EXPECT_EQ(zxr_->DrawImageElement24(&s, &picture, &clip, 0.0f, 0.0f), 0);
  EXPECT_EQ(zxr_->DrawImageElement24(&s, &picture, &clip, std::nanf(""), 1.0f), 0);
  EXPECT_EQ(p.pixels(), before);
}

TEST_F(Elements, UnknownKindsAndTheEmptyDrawerDrawNothing) {
  const ZxrFillRecord fill{0, 0, 10, 10, 0x00FFFFFF};
  Picture<Px24> p(kWidth, kHeight);
  const std::vector<Px24> before = p.pixels();
  // None of these kinds draws, so the fill serves only as a valid pointer for the record field.
  ZxrElementEntry entries[] = {{1, &fill}, {ZXR_ELEMENT_NOTHING, &fill}, {ZXR_ELEMENT_CLIPPED_IMAGE24, &fill}, {99, &fill}};
  ZxrElementList list{0, 0, 4, nullptr, entries};
  ZxrSurface s = surface_of(p);
  const RECT clip{0, 0, kWidth, kHeight};
  EXPECT_EQ(zxr_->DrawElementAt(&s, &list, &clip), 0);
  EXPECT_EQ(p.pixels(), before);
  // Called directly, the empty drawer reports E_NOTIMPL, yet the list above that contains its kind
  // still returned 0.
  EXPECT_EQ(zxr_->DrawNothingElement(0, 0, 0, 1, 1), E_NOTIMPL);
}

TEST_F(Elements, DisplayListKeepsClippedRecordsInItsOwnStorage) {
  const ZxrFillRecord half{-10, 5, 30, 10, 0x00123456};
  ZxrElementEntry entry{ZXR_ELEMENT_FILL, &half};
  ZxrElementList list{0, 0, 1, nullptr, &entry};
  const RECT clip{0, 0, kWidth, kHeight};
  // Starts as null so that the call makes a new list. The caller owns the result and must hand it
  // back to FreeDisplayList.
  ZxrElementList* display = nullptr;
  ASSERT_EQ(zxr_->CreateDisplayList(&list, &display, &clip), 0);
  ASSERT_NE(display, nullptr);
  ASSERT_EQ(display->count, 1u);
  EXPECT_EQ(display->entries[0].kind, DWORD(ZXR_ELEMENT_FILL));
  // The first record sits at the start of the list's own storage, so the entry no longer points at
  // the caller's unclipped record.
  EXPECT_EQ(display->entries[0].record, display->storage);
  const auto* clipped = static_cast<const ZxrFillRecord*>(display->entries[0].record);
  // The area spans x from -10 up to 20; cutting at 0 moves x there and reduces the width from 30
  // to 20.
  EXPECT_EQ(clipped->x, 0);
  EXPECT_EQ(clipped->width, 20);

  Picture<Px24> a(kWidth, kHeight), b(kWidth, kHeight);
  ZxrSurface sa = surface_of(a), sb = surface_of(b);
  // DrawShapes takes neither clip nor scale, since the records were already clipped when the list
  // was made.
  ASSERT_EQ(zxr_->DrawShapes(&sa, display), 0);
  ASSERT_EQ(zxr_->DrawElement(&sb, &list, &clip, 1, 1), 0);
  EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
  EXPECT_EQ(zxr_->FreeDisplayList(display), 0);
}

TEST_F(Elements, DisplayListsDrawWhatTheirElementListDraws) {
  std::mt19937 rng(43);
  std::vector<ZxrFillRecord> fills;
  std::vector<ZxrImageRecord> pictures;
  std::vector<ZxrElementEntry> entries;
  // The entries keep pointers to elements of these vectors, so the vectors must never reallocate.
  // The space is reserved up front, and a full vector takes no more records.
  fills.reserve(400);
  pictures.reserve(400);
  // Far more elements than a fixed-size list would hold.
  for (int i = 0; i < 1500; ++i) {
    // x runs from -40 to 99 and y from -40 to 69, so elements cross every edge of the picture and
    // some lie wholly outside it.
    const LONG x = LONG(rng() % 140) - 40, y = LONG(rng() % 110) - 40;
    switch (rng() % 4) {
      case 0:
      case 1:
        // The break leaves the switch, not the loop, so later rounds can still add elements of the
        // other sort.
        if (fills.size() == fills.capacity()) break;
        // Widths and heights may be 0 here, so empty fills are part of the mix.
        fills.push_back({x, y, LONG(rng() % 50), LONG(rng() % 40), DWORD(rng())});
        entries.push_back({rng() % 2 ? DWORD(ZXR_ELEMENT_FILL) : DWORD(ZXR_ELEMENT_BLEND_FILL), &fills.back()});
        break;
      default: {
        if (pictures.size() == pictures.capacity()) break;
        const bool alpha = rng() % 2;
        // The size is 1 to 40 each way, so it never exceeds the 40 x 40 source. The stride stays
        // that of the full picture because the record shows only its upper left part.
        pictures.push_back({x, y, 0, alpha ? image32_.bits() : image24_.bits(), 0,
                            alpha ? image32_.stride() : image24_.stride(), LONG(1 + rng() % 40), LONG(1 + rng() % 40)});
        entries.push_back({alpha ? DWORD(ZXR_ELEMENT_IMAGE32) : DWORD(ZXR_ELEMENT_IMAGE24), &pictures.back()});
      }
    }
  }
  ZxrElementList list{0, 0, DWORD(entries.size()), nullptr, entries.data()};
  // Declared outside the loop so that the second round passes in the existing list; a single
  // FreeDisplayList call after the loop then releases it.
  ZxrElementList* display = nullptr;
  for (const RECT& clip : {RECT{0, 0, kWidth, kHeight}, RECT{13, 7, 70, 51}}) {
    SCOPED_TRACE(clip.left);
    // The second round refills the list made by the first.
    ASSERT_EQ(zxr_->CreateDisplayList(&list, &display, &clip), 0);
    Picture<Px24> a(kWidth, kHeight), b(kWidth, kHeight);
    ZxrSurface sa = surface_of(a), sb = surface_of(b);
    ASSERT_EQ(zxr_->DrawShapes(&sa, display), 0);
    ASSERT_EQ(zxr_->DrawElement(&sb, &list, &clip, 1, 1), 0);
    EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
  }
  EXPECT_EQ(zxr_->FreeDisplayList(display), 0);
}

// Adds one font and the measured width of the test string, from which the text records and their
// expected windows are built.
class TextElements : public Elements {
 protected:
  void SetUp() override {
    // The base must run first because it provides the zxr_ used below.
    Elements::SetUp();
    BYTE set[256] = {};
    ASSERT_EQ(zxr_->GetDefaultCharacterSet(set), 0);
    ASSERT_EQ(zxr_->CreateFont(&font_, "Arial", 20, 700, 0x00FF8040, set), 0);
    ASSERT_EQ(zxr_->MeasureText(font_, kText, &width_), 0);
    // The upper bound keeps text placed at x 12 left of column 92, inside the clip that ends at
    // 100. The lower bound leaves some of the string visible when its left end is cut.
    ASSERT_GT(width_, 30);
    ASSERT_LT(width_, 80);
  }
  void TearDown() override {
    // TearDown also runs after a failed assertion in SetUp, when there may be no font yet. The
    // font is freed before the base tears down the interface it came from.
    if (font_ != nullptr) zxr_->FreeFont(font_);
    Elements::TearDown();
  }

  static constexpr const char* kText = "Words";
  ZxrFont* font_ = nullptr;
  LONG width_ = 0;
};

TEST_F(TextElements, TextDrawsWholeOrThroughItsClippedWindow) {
  const RECT clip{10, 8, 100, 90};
  const ZxrTextRecord inside{12, 30, width_, 24, font_, kText};
  const ZxrTextRecord cut{4, 2, width_, 24, font_, kText};  // 6 columns and 6 rows outside the clip
  // Both kinds must give the same picture for the same record, so they share the expected calls.
  for (DWORD kind : {DWORD(ZXR_ELEMENT_TEXT), DWORD(ZXR_ELEMENT_TEXT_AT)}) {
    SCOPED_TRACE(kind);
    expect_same({{kind, &inside}}, clip, 1, 1,
                [&](Picture<Px24>&, ZxrSurface& s) { EXPECT_EQ(zxr_->DrawText24(font_, kText, &s, 12, 30), 0); });
    expect_same({{kind, &cut}}, clip, 1, 1, [&](Picture<Px24>&, ZxrSurface& s) {
      // The window is left, top, right and bottom within the string's own box. Cutting 6 columns
      // and 6 rows moves only its left and top, and the target point moves from (4, 2) to (10, 8).
      const RECT window{6, 6, width_, 24};
      EXPECT_EQ(zxr_->DrawTextBox(font_, kText, &s, 10, 8, &window), 0);
    });
  }
}

TEST_F(TextElements, TextWindowClippedOnItsLeftStartsFurtherIntoTheString) {
  // The window starts at column 5; 3 pixels are cut on the left: column 8 is drawn at x + 3.
  const ZxrTextBoxRecord box{17, 20, width_, 24, font_, kText, 5, 0, 30, 22};
  const RECT clip{20, 0, kWidth, kHeight};
  for (DWORD kind : {DWORD(ZXR_ELEMENT_TEXT_BOX), DWORD(ZXR_ELEMENT_TEXT_BOX_AT)}) {
    SCOPED_TRACE(kind);
    expect_same({{kind, &box}}, clip, 1, 1, [&](Picture<Px24>&, ZxrSurface& s) {
      // Left moves from 5 to 8 while right stays at 30, because it is an edge and not a width: 22
      // columns remain, drawn from x 20 up to 42.
      const RECT window{8, 0, 30, 22};
      EXPECT_EQ(zxr_->DrawTextBox(font_, kText, &s, 20, 20, &window), 0);
    });
  }
}

TEST_F(TextElements, DisplayListsDrawTextAsTheElementListDoes) {
  // The first text is whole, the second is cut on the left, and the third runs from row 95 past
  // the clip's bottom at 100. Of the boxes, the first loses 3 rows at the top and the second is
  // cut on the right.
  const ZxrTextRecord texts[] = {{20, 30, width_, 24, font_, kText}, {-9, 50, width_, 24, font_, kText},
                                 {60, 95, width_, 24, font_, kText}};
  const ZxrTextBoxRecord boxes[] = {{30, 5, width_, 24, font_, kText, 5, 2, 40, 20},
                                    {90, 70, width_, 24, font_, kText, 0, 0, 50, 24}};
  std::vector<ZxrElementEntry> entries{{ZXR_ELEMENT_TEXT, &texts[0]},     {ZXR_ELEMENT_TEXT_AT, &texts[1]},
                                       {ZXR_ELEMENT_TEXT, &texts[2]},     {ZXR_ELEMENT_TEXT_BOX, &boxes[0]},
                                       {ZXR_ELEMENT_TEXT_BOX_AT, &boxes[1]}};
  ZxrElementList list{0, 0, DWORD(entries.size()), nullptr, entries.data()};
  const RECT clip{0, 8, 104, 100};
  ZxrElementList* display = nullptr;
  ASSERT_EQ(zxr_->CreateDisplayList(&list, &display, &clip), 0);
  // Every element is at least partly visible and yields exactly one entry.
  EXPECT_EQ(display->count, 5u);
  Picture<Px24> a(kWidth, kHeight), b(kWidth, kHeight);
  ZxrSurface sa = surface_of(a), sb = surface_of(b);
  ASSERT_EQ(zxr_->DrawShapes(&sa, display), 0);
  ASSERT_EQ(zxr_->DrawElement(&sb, &list, &clip, 1, 1), 0);
  EXPECT_TRUE(test::same_pixels(a.pixels(), b.pixels(), kWidth));
  // Neither target was filled with noise, so this comparison with a fresh picture rules out a
  // match between two pictures on which nothing was drawn.
  EXPECT_NE(a.pixels(), Picture<Px24>(kWidth, kHeight).pixels());
  EXPECT_EQ(zxr_->FreeDisplayList(display), 0);
}

}  // namespace
}  // namespace zxr
