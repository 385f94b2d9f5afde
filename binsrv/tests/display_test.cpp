// The display window on the headless desktop: visibility notifications as sprites and layers
// move, hit tests, and what reaches the window against a painter's-algorithm reference (every
// visible sprite drawn whole, bottom first) over random scenes, whole and tiled; a covering
// window, palette cells and the pieces of a large rectangle.
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "binsrv/display_list.h"
#include "binsrv/display_window.h"
#include "draw_support.h"
#include "norv/desktop_test.h"
#include "win/user.h"
#include "wmx_harness.h"
#include "zxr/kernels/window_present.h"

namespace {

using binsrv::test::Drawing;

// Each test puts sprites into a Display, marks damage, and then checks the owner's events, a hit
// test or pixels captured from the window. For the pixel tests one Scene feeds two paths: build()
// turns it into sprites of the display under test, while painted() draws the same records straight
// into a memory buffer, and the two pictures must match. A Scene's two lists are parallel, and
// their order is the stacking order within a layer. Tests that need a certain screen depth set it
// before they make their Display.
constexpr int kLeft = 40, kTop = 30, kWidth = 160, kHeight = 120;

// Who was shown and hidden, in order.
struct Recorder final : IDisplayOwner {
  // Tests compare the whole vector, so a missing, extra or reordered notification fails. They
  // clear it between steps to look at one step's events.
  std::vector<std::pair<char, IDisplaySprite*>> events;
  void SpriteShown(IDisplaySprite* s) override { events.emplace_back('+', s); }
  void SpriteHidden(IDisplaySprite* s) override { events.emplace_back('-', s); }
};

// A display bound to a window of its own; sprites made through it are released with it.
class Display {
 public:
  // Creates the view through the class table, then asks the same object for its binding interface
  // to attach the window. The result of Initialize is kept rather than checked here, so that each
  // test can stop on it with ASSERT_EQ, which a constructor cannot use.
  explicit Display(DWORD flags = 0, int width = kWidth, int height = kHeight) {
    window_ = zxr::test::make_window(kLeft, kTop, width, height);
    EXPECT_EQ(binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&view_)),
              S_OK);
    IDisplayWindow* binding = nullptr;
    EXPECT_EQ(view_->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding)), S_OK);
    initResult_ = binding->Initialize(window_, flags, nullptr, 0, width, height);
    // The view's own reference keeps the object alive after this.
    binding->Release();
  }
  // Goes from the inside out: sprites before the view that made them, and the view before the
  // window it is bound to.
  ~Display() {
    for (IDisplaySprite* s : sprites_) s->Release();
    view_->Release();
    DestroyWindow(window_);
  }
  // A copy would release the same sprites and view a second time.
  Display(const Display&) = delete;
  Display& operator=(const Display&) = delete;

  IDisplayView* operator->() const { return view_; }
  HWND window() const { return window_; }
  HRESULT initResult() const { return initResult_; }
  // Takes edges and passes on a position and size: {200, 10, 220, 20} becomes x 200, y 10, width
  // 20, height 10. The pointer returned is borrowed, since the destructor releases it, so a test
  // must not release it itself.
  IDisplaySprite* sprite(LONG layer, RECT r, DWORD flags = 0, DWORD value = 0) {
    IDisplaySprite* s = nullptr;
    EXPECT_EQ(view_->CreateSprite(value, &s, layer, r.left, r.top, r.right - r.left, r.bottom - r.top, flags), S_OK);
    // A failed creation is left out, so the destructor never calls Release through null.
    if (s != nullptr) sprites_.push_back(s);
    return s;
  }

 private:
  HWND window_ = nullptr;
  IDisplayView* view_ = nullptr;
  // Stays a failure until Initialize has answered.
  HRESULT initResult_ = E_FAIL;
  std::vector<IDisplaySprite*> sprites_;
};

// The same object goes through two refused calls and then a good one, so a failed Initialize must
// leave it fit for another try.
TEST(DisplayWindow, BindsToAWindowAndRefusesNone) {
  IDisplayWindow* binding = nullptr;
  ASSERT_EQ(binsrv::CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayWindow, reinterpret_cast<void**>(&binding)),
            S_OK);
  EXPECT_EQ(binding->Initialize(nullptr, 0, nullptr, 0, 0, 0), BINSRV_E_NO_WINDOW);
  HWND window = zxr::test::make_window(kLeft, kTop, 50, 40);
  const RECT inset{60, 0, 0, 0};  // offsets that leave nothing
  // The left offset of 60 is more than the 50 pixels the window was made wide.
  EXPECT_EQ(binding->Initialize(window, BIN_DISPLAY_RECT_OFFSETS, &inset, 0, 0, 0), BINSRV_E_EMPTY_RECT);
  EXPECT_EQ(binding->Initialize(window, 0, nullptr, 0, 0, 0), S_OK);
  IDisplayView* view = nullptr;
  EXPECT_EQ(binding->QueryInterface(IID_IDisplayView, reinterpret_cast<void**>(&view)), S_OK);
  // Starts as a non-null value, so the null check below proves that a refused QueryInterface
  // clears the pointer.
  void* none = reinterpret_cast<void*>(1);
  EXPECT_EQ(view->QueryInterface(IID_IDrawSurface, &none), E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
  view->Release();
  // The view interface was released just before, so this is the last reference and the count must
  // reach zero.
  EXPECT_EQ(binding->Release(), 0u);
  DestroyWindow(window);
}

TEST(DisplayWindow, VisibilityFollowsLayersScrollingAndHiding) {
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  Recorder owner;
  // Set before the first sprite is made, because creating a visible sprite already notifies the
  // owner.
  d->SetOwner(&owner);
  const RECT clip{0, 0, 100, 100};
  ASSERT_EQ(d->SetLayerRect(3, &clip), S_OK);
  IDisplaySprite* inside = d.sprite(3, {10, 10, 20, 20});
  IDisplaySprite* outside = d.sprite(3, {200, 10, 220, 20});  // not in view: no SpriteShown
  using Events = std::vector<std::pair<char, IDisplaySprite*>>;
  EXPECT_EQ(owner.events, (Events{{'+', inside}}));
  owner.events.clear();
  // Scrolling by -150 brings the second in and takes the first out.
  ASSERT_EQ(d->SetLayerScroll(3, -150, 0), S_OK);
  // The first sprite is now at x -140 to -130 and the second at 50 to 70, within the clip of 0 to
  // 100. The sprite that leaves is reported before the one that enters.
  EXPECT_EQ(owner.events, (Events{{'-', inside}, {'+', outside}}));
  owner.events.clear();
  // The first argument names the flags to set and the second those to clear; the call below swaps
  // them to show the sprite again.
  outside->SetFlags(BIN_SPRITE_HIDDEN, 0);
  EXPECT_EQ(owner.events, (Events{{'-', outside}}));
  owner.events.clear();
  outside->SetFlags(0, BIN_SPRITE_HIDDEN);
  EXPECT_EQ(owner.events, (Events{{'+', outside}}));
  // A hit test only sees what lies strictly inside the layer's clip, at the scrolled place.
  IDisplaySprite* hit = nullptr;
  // After scrolling, the sprite covers x 50 to 70 and y 10 to 20, so (55, 15) is inside it.
  EXPECT_EQ(d->SpriteFromPointInLayer(3, &hit, 55, 15), S_OK);
  EXPECT_EQ(hit, outside);
  // The other sprite lay here before the scroll. A miss is still S_OK, with a null sprite.
  EXPECT_EQ(d->SpriteFromPointInLayer(3, &hit, 15, 15), S_OK);
  EXPECT_EQ(hit, nullptr);
  // The recorder is destroyed before the display, whose destructor releases the sprites and would
  // otherwise notify an owner that is gone.
  d->SetOwner(nullptr);
}

TEST(DisplayWindow, SpriteFromPointTestsTheSpritesRectangle) {
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  IDisplaySprite* low = d.sprite(0, {0, 0, 50, 50});
  IDisplaySprite* high = d.sprite(5, {30, 30, 40, 40});
  // Starts at 7 so that the 0 read below, the value the sprites were made with, must have been
  // written by the call.
  DWORD value = 7;
  IDisplaySprite* hit = nullptr;
  // Both sprites cover (35, 35); the one on the higher layer wins.
  EXPECT_EQ(d->SpriteFromPoint(&value, &hit, 35, 35), S_OK);
  EXPECT_EQ(hit, high);
  EXPECT_EQ(value, 0u);
  // Outside the top layer's sprite the layer below answers.
  EXPECT_EQ(d->SpriteFromPoint(&value, &hit, 10, 10), S_OK);
  EXPECT_EQ(hit, low);
  const RECT limit{0, 0, 200, 200};
  // The point is 60 pixels past the sprite's right and bottom edges, so an exact hit test would
  // miss. The search is limited to layer 5 and finds the sprite within the limit rectangle.
  EXPECT_EQ(d->SpriteNearPoint(5, &hit, 100, 100, &limit), S_OK);
  EXPECT_EQ(hit, high);
}

// A random scene: sprites on random layers with rectangles of opaque or blended colour; opaque
// sprites are covered by one opaque rectangle, so they may hide what lies beneath.
struct Scene {
  // Entry i is the content of sprites[i], in that sprite's own coordinates. build() passes on the
  // addresses of these entries, so the vector must not grow after that.
  std::vector<BinRectRecord> records;
  struct Placed {
    LONG layer;
    // In window coordinates; it may hang over an edge or lie wholly outside.
    RECT rect;
    DWORD flags;
  };
  std::vector<Placed> sprites;
};

// Gives count + 1 sprites, the backdrop being first and therefore lowest on layer 0. The generator
// is the caller's, so the same seed always gives the same scenes.
Scene random_scene(std::mt19937& rng, int count) {
  Scene scene;
  scene.records.reserve(static_cast<std::size_t>(count) + 1);
  // A backdrop on layer 0 so that every pixel is drawn.
  scene.records.push_back({0, 0, kWidth, kHeight, 0x506070FF});
  scene.sprites.push_back({0, {0, 0, kWidth, kHeight}, BIN_SPRITE_OPAQUE});
  for (int i = 0; i < count; ++i) {
    // x runs from -10 to 169 and y from -10 to 129, so some sprites are cut by an edge and some
    // miss the window. The cast comes before the subtraction because unsigned arithmetic would
    // wrap instead of going below zero.
    const LONG x = static_cast<LONG>(rng() % (kWidth + 20)) - 10, y = static_cast<LONG>(rng() % (kHeight + 20)) - 10;
    // Widths are 5 to 64 and heights 5 to 54, so no rectangle is empty.
    const LONG w = 5 + static_cast<LONG>(rng() % 60), h = 5 + static_cast<LONG>(rng() % 50);
    const bool opaque = rng() % 2 == 0;
    // The colour is 0xRRGGBBAA. The low byte is 0xFF for an opaque rectangle and 0x60 to 0xDF for
    // a blended one, so a blended one always lets something through.
    const DWORD colour = (static_cast<DWORD>(rng()) & 0xFFFFFF00u) | (opaque ? 0xFFu : 0x60u + rng() % 0x80);
    scene.records.push_back({0, 0, w, h, colour});
    scene.sprites.push_back({static_cast<LONG>(rng() % 16), {x, y, x + w, y + h}, opaque ? BIN_SPRITE_OPAQUE : 0u});
  }
  return scene;
}

// Creates the sprites in scene order, which within a layer puts later ones on top, the same order
// in which painted() draws them.
void build(Display& d, const Scene& scene) {
  for (std::size_t i = 0; i < scene.sprites.size(); ++i) {
    IDisplaySprite* s = d.sprite(scene.sprites[i].layer, scene.sprites[i].rect, scene.sprites[i].flags);
    const BinElementHeader header{BIN_ELEMENT_RECTS, 1, &scene.records[i]};
    s->SetElements(&header);
  }
}

// Every sprite drawn whole, layer by layer and bottom first, as 0x00RRGGBB.
std::vector<std::uint32_t> painted(const Scene& scene) {
  Drawing draw;
  const LONG stride = kWidth * 3;
  std::vector<BYTE> bits(static_cast<std::size_t>(stride * kHeight), 0);
  // The outer loop gives layers priority over scene order: a sprite listed first on layer 9 is
  // still painted after one listed last on layer 2.
  for (LONG layer = 0; layer < BIN_DISPLAY_LAYERS; ++layer) {
    for (std::size_t i = 0; i < scene.sprites.size(); ++i) {
      const Scene::Placed& p = scene.sprites[i];
      if (p.layer != layer) continue;
      const RECT clip{std::max<LONG>(0, p.rect.left), std::max<LONG>(0, p.rect.top),
                      std::min<LONG>(kWidth, p.rect.right), std::min<LONG>(kHeight, p.rect.bottom)};
      // A sprite wholly outside has an inverted clip here: with a left edge of 165 the right is
      // cut to 160. Going on would put the origin outside the buffer.
      if (clip.right <= clip.left || clip.bottom <= clip.top) continue;
      // The surface starts at the clipped corner, and the record is shifted to suit. For a sprite
      // at (-10, 20) the origin is row 20, byte 0, and the record gets x -10 and y 0, so its first
      // ten columns fall outside the local clip.
      BYTE* origin = bits.data() + static_cast<std::ptrdiff_t>(clip.top) * stride + clip.left * 3;
      const BinSurfaceDescriptor surface{0, kWidth, kHeight, origin, stride};
      // A copy, because the position is rewritten and the scene's records must keep theirs for the
      // display.
      BinRectRecord r = scene.records[i];
      r.x = p.rect.left - clip.left;
      r.y = p.rect.top - clip.top;
      const RECT local{0, 0, clip.right - clip.left, clip.bottom - clip.top};
      draw->DrawRects(&r, &surface, &local, 1);
    }
  }
  return zxr::test::as_rgb(bits, kWidth, kHeight, stride);
}

// On an 8-bit screen the reference goes through the palette kernel as the display's one piece
// does (the whole window fits the tile buffer) and is shown in the system palette's colours.
std::vector<std::uint32_t> as_palette_screen(const Scene& scene) {
  Drawing draw;
  std::vector<std::uint32_t> rgb = painted(scene);
  std::vector<BYTE> bgr(static_cast<std::size_t>(kWidth * kHeight * 3));
  for (std::size_t i = 0; i < rgb.size(); ++i) {
    // The buffer holds blue, green, red, while blue is the low byte of the packed value.
    bgr[i * 3] = static_cast<BYTE>(rgb[i]);
    bgr[i * 3 + 1] = static_cast<BYTE>(rgb[i] >> 8);
    bgr[i * 3 + 2] = static_cast<BYTE>(rgb[i] >> 16);
  }
  // Index rows are rounded up to four bytes; at a width of 160 this adds nothing, but the lookup
  // below still goes by the stride.
  const LONG indexStride = (kWidth + 3) & ~3;
  std::vector<BYTE> indices(static_cast<std::size_t>(indexStride * kHeight));
  draw.bitmap()->ConvertRgb24ToPalette8(bgr.data(), indices.data(), kWidth, kHeight, kWidth * 3, indexStride);
  HDC screen = GetDC(nullptr);
  PALETTEENTRY system[256]{};
  GetSystemPaletteEntries(screen, 0, 256, system);
  ReleaseDC(nullptr, screen);
  for (LONG y = 0; y < kHeight; ++y)
    for (LONG x = 0; x < kWidth; ++x) {
      // Turns each index back into the colour the system palette holds for it, since the captured
      // window gives colours and not indices.
      const PALETTEENTRY& e = system[indices[static_cast<std::size_t>(y * indexStride + x)]];
      rgb[static_cast<std::size_t>(y * kWidth + x)] =
          (std::uint32_t(e.peRed) << 16) | (std::uint32_t(e.peGreen) << 8) | e.peBlue;
    }
  return rgb;
}

// One way of running the scene test: the flags passed to Initialize and the screen depth in bits.
struct SceneCase {
  DWORD flags;
  int depth;
};

class DisplayScenes : public ::testing::TestWithParam<SceneCase> {};

TEST_P(DisplayScenes, TheWindowShowsTheSpritesPaintedBottomFirst) {
  const SceneCase c = GetParam();
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", std::to_string(c.depth).c_str(), 1), 0);
  // The seed differs between the cases but is fixed for each, so a failing round can be repeated.
  std::mt19937 rng(105 + c.flags + static_cast<unsigned>(c.depth));
  for (int round = 0; round < 6; ++round) {
    // A new display each round, so no sprite or damage is carried over; the generator runs on, so
    // every round has another scene.
    Display d(c.flags);
    ASSERT_EQ(d.initResult(), S_OK);
    const Scene scene = random_scene(rng, 25);
    build(d, scene);
    const RECT all{0, 0, kWidth, kHeight};
    // This marks the area to compose again and the next call the area to copy to the window.
    // Marking both lets the same steps serve whole and tiled displays, as a tiled one ignores the
    // first.
    d->InvalidateRect(&all);
    d->InvalidateWindowRect(&all);
    ASSERT_EQ(d->Update(), S_OK);
    const norv::desktop::Image shown = norv::desktop::capture_window(d.window());
    const std::vector<std::uint32_t> expected = c.depth == 8 ? as_palette_screen(scene) : painted(scene);
    // An empty string means that no pixel differs.
    EXPECT_EQ(zxr::test::first_difference(shown, expected, kWidth, kHeight), "") << "round " << round;
  }
  // The variable belongs to the whole process, so later tests would otherwise inherit a palette
  // screen.
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "32", 1), 0);
}

INSTANTIATE_TEST_SUITE_P(WholeTiledAndPalette, DisplayScenes,
                         ::testing::Values(SceneCase{0, 32}, SceneCase{BIN_DISPLAY_TILED, 32}, SceneCase{0, 8}),
                         [](const auto& param) {
                           // Depth is looked at first, because the palette case has flags of 0
                           // just like the whole one: {0, 8} is "Palette" and {0, 32} is "Whole".
                           return param.param.depth == 8 ? std::string("Palette")
                                                        : param.param.flags != 0 ? std::string("Tiled") : std::string("Whole");
                         });

TEST(DisplayWindow, ACoveringWindowLeavesNothingToCopy) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "32", 1), 0);
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  std::mt19937 rng(9);
  const Scene scene = random_scene(rng, 5);
  build(d, scene);
  // Taken before the first Update, so it is what the window held before any sprite reached it.
  const std::uint32_t before = norv::desktop::capture_window(d.window()).at(10, 10);
  // Reaches five pixels past the display window on every side, x 35 to 205 against 40 to 200, so
  // no part of it stays uncovered.
  HWND cover = zxr::test::make_window(kLeft - 5, kTop - 5, kWidth + 10, kHeight + 10);
  const RECT all{0, 0, kWidth, kHeight};
  d->InvalidateRect(&all);
  d->InvalidateWindowRect(&all);
  ASSERT_EQ(d->Update(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(d.window()).at(10, 10), before);
  DestroyWindow(cover);
  // Uncovered, the same present reaches the window.
  d->InvalidateRect(&all);
  d->InvalidateWindowRect(&all);
  ASSERT_EQ(d->Update(), S_OK);
  // Shows that the pixel can change at all, without which the equality above would prove nothing.
  EXPECT_NE(norv::desktop::capture_window(d.window()).at(10, 10), before);
}

TEST(DisplayWindow, OnAPaletteScreenWindowRectanglesGrowToSixteenPixelCells) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "8", 1), 0);
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  const BinRectRecord colour{0, 0, kWidth, kHeight, 0x204080FF};
  IDisplaySprite* s = d.sprite(0, {0, 0, kWidth, kHeight}, BIN_SPRITE_OPAQUE);
  const BinElementHeader header{BIN_ELEMENT_RECTS, 1, &colour};
  s->SetElements(&header);
  const std::uint32_t before = norv::desktop::capture_window(d.window()).at(40, 40);
  // Grows outwards to multiples of 16: left 3 and top 5 go down to 0, right 20 and bottom 21 go up
  // to 32.
  const RECT r{3, 5, 20, 21};
  d->InvalidateWindowRect(&r);
  ASSERT_EQ(d->Present(), S_OK);
  const norv::desktop::Image shown = norv::desktop::capture_window(d.window());
  EXPECT_NE(shown.at(0, 0), before);
  // Outside the rectangle asked for, yet in the last row and column of the grown one.
  EXPECT_NE(shown.at(31, 31), before);
  // The first pixel past the grown area, which must stay as it was.
  EXPECT_EQ(shown.at(32, 32), before);
  EXPECT_EQ(shown.at(40, 40), before);
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "32", 1), 0);
}

TEST(DisplayWindow, LargeRectanglesArePresentedInPiecesOfTheTileBuffer) {
  struct Case {
    RECT r;
    LONG width, height;
  };
  // The first case is cut both ways, the second fits whole, and the last two keep their height and
  // lose width. The last also starts away from the origin, so the size must come from the
  // differences of the edges.
  for (const Case c : {Case{{0, 0, 300, 300}, 256, 256}, Case{{0, 0, 100, 100}, 100, 100},
                       Case{{0, 0, 1000, 100}, 654, 100}, Case{{5, 5, 1005, 205}, 326, 200}}) {
    const SIZE piece = zxr::present_piece_size(c.r);
    EXPECT_EQ(piece.cx, c.width) << c.r.right;
    EXPECT_EQ(piece.cy, c.height) << c.r.right;
    // Rows count with their padding to four bytes: 654 pixels take 1962 bytes, padded to 1964, and
    // 100 such rows make 196400.
    EXPECT_LE(static_cast<long long>((piece.cx * 3 + 3) & ~3) * piece.cy, zxr::kTileBytes);
  }
}

TEST(DisplayWindow, ReleasingTheMiddleSpriteKeepsTheOtherTwoInOrder) {
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  Recorder owner;
  d->SetOwner(&owner);
  IDisplaySprite* first = nullptr;
  IDisplaySprite* middle = nullptr;
  IDisplaySprite* last = nullptr;
  // Made directly and not through d.sprite(), because this test releases the sprites itself. The
  // last numbers are a size here, so all three cover 10 to 30 both ways.
  ASSERT_EQ(d->CreateSprite(1, &first, 2, 10, 10, 20, 20, 0), S_OK);
  ASSERT_EQ(d->CreateSprite(2, &middle, 2, 10, 10, 20, 20, 0), S_OK);
  ASSERT_EQ(d->CreateSprite(3, &last, 2, 10, 10, 20, 20, 0), S_OK);
  owner.events.clear();
  EXPECT_EQ(middle->Release(), 0u);
  // The released pointer is only compared as a value and never followed.
  EXPECT_EQ(owner.events, (std::vector<std::pair<char, IDisplaySprite*>>{{'-', middle}}));
  IDisplaySprite* hit = nullptr;
  // All three had the same rectangle, so the answer depends on stacking alone: the last one made
  // is on top.
  d->SpriteFromPointInLayer(2, &hit, 15, 15);
  EXPECT_EQ(hit, last);
  // With the middle sprite gone, one step back must take the last below the first. A list still
  // linked through the released sprite would go wrong here.
  last->MoveBackward();
  d->SpriteFromPointInLayer(2, &hit, 15, 15);
  EXPECT_EQ(hit, first);
  d->SetOwner(nullptr);
  first->Release();
  last->Release();
}

TEST(DisplayWindow, ScrollingALayerMovesItsSpritesInAndOutOfView) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "32", 1), 0);
  Display d;
  ASSERT_EQ(d.initResult(), S_OK);
  Recorder owner;
  d->SetOwner(&owner);
  const RECT clip{0, 0, kWidth, kHeight};
  d->SetLayerRect(4, &clip);
  IDisplaySprite* near = d.sprite(4, {10, 10, 30, 30});
  IDisplaySprite* far = d.sprite(4, {10, 400, 30, 420});
  owner.events.clear();
  // The far sprite moves from y 400 to 50, inside the clip's height of 120, and the near one from
  // 10 to -340.
  ASSERT_EQ(d->ScrollLayer(4, 0, -350), S_OK);
  using Events = std::vector<std::pair<char, IDisplaySprite*>>;
  EXPECT_EQ(owner.events, (Events{{'-', near}, {'+', far}}));
  // Starts at 1 so that the 0 expected for x shows it was written.
  LONG x = 1, y = 1;
  d->GetLayerOrigin(4, &x, &y);
  EXPECT_EQ(x, 0);
  EXPECT_EQ(y, -350);
  d->SetOwner(nullptr);
}

TEST(DisplayWindow, ATiledDisplayRedrawsWhatItIsToPresent) {
  ASSERT_EQ(setenv("NORV_SCREEN_DEPTH", "32", 1), 0);
  Display d(BIN_DISPLAY_TILED);
  ASSERT_EQ(d.initResult(), S_OK);
  const BinRectRecord colour{0, 0, kWidth, kHeight, 0x30A050FF};
  IDisplaySprite* s = d.sprite(0, {0, 0, kWidth, kHeight}, BIN_SPRITE_OPAQUE);
  const BinElementHeader header{BIN_ELEMENT_RECTS, 1, &colour};
  s->SetElements(&header);
  const std::uint32_t before = norv::desktop::capture_window(d.window()).at(5, 5);
  const RECT all{0, 0, kWidth, kHeight};
  d->InvalidateRect(&all);  // no effect when tiled
  ASSERT_EQ(d->Update(), S_OK);
  // Nothing was marked for the window itself, so Update had nothing to copy there.
  EXPECT_EQ(norv::desktop::capture_window(d.window()).at(5, 5), before);
  d->InvalidateWindowRect(&all);
  ASSERT_EQ(d->Present(), S_OK);
  EXPECT_EQ(norv::desktop::capture_window(d.window()).at(5, 5), 0x30A050u);  // red, green, blue
}

}  // namespace
