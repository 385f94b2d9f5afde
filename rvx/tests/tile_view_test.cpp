// The tile view on a window of the headless desktop: placement and wrapping, re-flow, scroll
// clamping, hit tests with the highlight layer winning, the highlight's on-off rule and its glow
// measured against the steps that build it, hidden tile images and the margins record.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "frame/class_table.h"
#include "rvx/ibin_tile_view.h"
#include "rvx/rvx_ids.h"
#include "support/wmx_harness.h"
#include "view/tile_glow.h"
#include "view/tile_view_object.h"

namespace {

// A solid 64 x 48 picture (or another size) that tiles show.
struct Picture {
  Picture(LONG width, LONG height, BYTE value)
      : bits(std::size_t(width) * height * 3, value), record{bits.data(), ZXR_FORMAT_RGB24, width * 3, width, height} {}
  std::vector<BYTE> bits;
  ZxrSurface record;
};

class TileView : public ::testing::Test {
 protected:
  void SetUp() override { Open(320, 240); }
  void TearDown() override { Close(); }

  void Open(int width, int height) {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    module_ = LoadLibraryA(zxr::test::zxr_server_path().c_str());
    ASSERT_NE(module_, nullptr);
    auto registerServer = reinterpret_cast<DllRegisterServerFunction>(GetProcAddress(module_, "DllRegisterServer"));
    ASSERT_EQ(registerServer(), S_OK);
    window_ = zxr::test::make_window(0, 0, width, height);
    ASSERT_EQ(zxr::CreateThenQuery(&rvx::BinTileViewObject::Make, IID_IBinTileView, reinterpret_cast<void**>(&view_)),
              S_OK);
    ASSERT_EQ(view_->Attach(window_, nullptr, 0), S_OK);
  }
  void Close() {
    if (view_ != nullptr) view_->Release();
    view_ = nullptr;
    DestroyWindow(window_);
    FreeLibrary(module_);
    CoUninitialize();
  }

  POINT Position(BinTile* tile) {
    BinTilePosition position{};
    EXPECT_EQ(view_->GetTilePosition(tile, &position), S_OK);
    return {position.x, position.y};
  }
  BinLayout Layout() {
    BinLayout layout{};
    EXPECT_EQ(view_->GetLayout(&layout), S_OK);
    return layout;
  }
  BinTile* Add(const Picture& picture) {
    BinTile* tile = nullptr;
    EXPECT_EQ(view_->AddTile(&tile, &picture.record), S_OK);
    return tile;
  }
  BinTile* Hit(LONG x, LONG y, DWORD flags) {
    view_->Compose();
    BinTile* tile = reinterpret_cast<BinTile*>(1);
    EXPECT_EQ(view_->TileFromPoint(x, y, flags, &tile), S_OK);
    return tile;
  }

  HMODULE module_ = nullptr;
  HWND window_ = nullptr;
  IBinTileView* view_ = nullptr;
  Picture picon_{64, 48, 0x60};
};

TEST_F(TileView, TilesArePlacedInRowsThatWrapAtTheViewsRightEdge) {
  const RECT narrow{0, 0, 140, 240};
  struct Case {
    const RECT* view;
    std::vector<POINT> expected;
  };
  const Case cases[] = {
      {nullptr, {{2, 2}, {70, 2}, {138, 2}}},
      // 138 + 64 passes 140: the third tile starts the row at y = 2 + 48 + 2 + 2.
      {&narrow, {{2, 2}, {70, 2}, {2, 54}}},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(view_->Clear(), S_OK);
    if (c.view != nullptr) {
      ASSERT_EQ(view_->SetViewRect(c.view), S_OK);
    }
    for (std::size_t i = 0; i < c.expected.size(); ++i) {
      const POINT at = Position(Add(picon_));
      EXPECT_EQ(at.x, c.expected[i].x) << "tile " << i;
      EXPECT_EQ(at.y, c.expected[i].y) << "tile " << i;
    }
  }
  const BinLayout layout = Layout();
  EXPECT_EQ(layout.contentMaxX, 134);
  EXPECT_EQ(layout.contentMaxY, 102);
}

TEST_F(TileView, AutoReflowMovesTheTilesToTheNewWidth) {
  BinTile* tiles[3] = {Add(picon_), Add(picon_), Add(picon_)};
  ASSERT_EQ(Position(tiles[2]).x, 138);
  ASSERT_EQ(view_->SetFlags(BIN_VIEW_AUTO_REFLOW), S_OK);
  const RECT narrow{0, 0, 140, 240};
  ASSERT_EQ(view_->SetViewRect(&narrow), S_OK);
  EXPECT_EQ(Position(tiles[2]).x, 2);
  EXPECT_EQ(Position(tiles[2]).y, 54);
  // Without re-flow a new width leaves the tiles where they are.
  ASSERT_EQ(view_->ClearFlags(BIN_VIEW_AUTO_REFLOW), S_OK);
  const RECT wide{0, 0, 320, 240};
  ASSERT_EQ(view_->SetViewRect(&wide), S_OK);
  EXPECT_EQ(Position(tiles[2]).y, 54);
}

TEST_F(TileView, ScrollIsClampedToTheContent) {
  Add(picon_);
  Add(picon_);
  // Content smaller than the view: any scroll ends at (-min x, -min y).
  for (const POINT wanted : {POINT{-50, -80}, POINT{30, 30}, POINT{0, 0}}) {
    ASSERT_EQ(view_->ScrollTo(wanted.x, wanted.y), S_OK);
    EXPECT_EQ(Layout().scrollX, 0);
    EXPECT_EQ(Layout().scrollY, 0);
  }
  // Taller content: 20 tiles in rows of 4 reach y = 2 + 4 x 52 + 48 = 258 below a 240-row view.
  for (int i = 0; i < 18; ++i) Add(picon_);
  ASSERT_EQ(Layout().contentMaxY, 258);
  struct Case {
    LONG wanted, expected;
  };
  for (const Case c : {Case{-10, -10}, Case{-1000, 240 - 258}, Case{25, 0}}) {
    ASSERT_EQ(view_->ScrollTo(0, c.wanted), S_OK);
    EXPECT_EQ(Layout().scrollY, c.expected) << c.wanted;
  }
}

TEST_F(TileView, AHighlightWinsTheHitTestAndASecondAddTurnsItOff) {
  BinTile* first = Add(picon_);
  BinTile* second = Add(picon_);
  view_->SetTileData(first, 11);
  BinTilePosition position{};
  ASSERT_EQ(view_->GetTilePosition(first, &position), S_OK);
  EXPECT_EQ(position.value, 11);

  EXPECT_EQ(Hit(72, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), second);
  EXPECT_EQ(Hit(67, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), nullptr);
  ASSERT_EQ(view_->AddHighlight(first), S_OK);
  // The enlarged picture reaches 9 pixels past the tile: over the gap and into the next tile.
  EXPECT_EQ(Hit(67, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), first);
  EXPECT_EQ(Hit(72, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), first);
  EXPECT_EQ(Hit(72, 20, BIN_HIT_TILES), second);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES), nullptr) << "the highlighted tile's own sprite is hidden";

  ASSERT_EQ(view_->AddHighlight(first), S_OK);
  EXPECT_EQ(Hit(67, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), nullptr);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), first);
  EXPECT_EQ(first->highlightSprite, nullptr);

  // Another tile's highlight replaces the first one's.
  ASSERT_EQ(view_->AddHighlight(first), S_OK);
  ASSERT_EQ(view_->AddHighlight(second), S_OK);
  EXPECT_EQ(first->highlightSprite, nullptr);
  EXPECT_NE(second->highlightSprite, nullptr);
}

TEST_F(TileView, HiddenTileImagesAreNotHitAndComeBack) {
  BinTile* plain = Add(picon_);
  BinTile* lit = Add(picon_);
  ASSERT_EQ(view_->AddHighlight(lit), S_OK);
  for (BinTile* tile : {plain, lit}) EXPECT_EQ(view_->HideTileImage(tile, BIN_TILE_IMAGE), S_OK);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), nullptr);
  EXPECT_EQ(Hit(100, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), nullptr);
  // Without the flag nothing changes.
  EXPECT_EQ(view_->ShowTileImage(plain, 0), S_OK);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES), nullptr);
  for (BinTile* tile : {plain, lit}) EXPECT_EQ(view_->ShowTileImage(tile, BIN_TILE_IMAGE), S_OK);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES), plain);
  EXPECT_EQ(Hit(100, 20, BIN_HIT_HIGHLIGHTS), lit);
}

TEST_F(TileView, MarginsRecordTakesOnlyTheMaskedValues) {
  BinMargins margins{0, 10, 10, 10, 10, 20, 20, 20, 20};
  ASSERT_EQ(view_->SetMargins(&margins), S_OK);
  ASSERT_EQ(view_->Clear(), S_OK);
  EXPECT_EQ(Position(Add(picon_)).x, 2) << "mask 0 changes nothing";
  margins.mask = BIN_MARGINS_GAPS | BIN_MARGINS_EDGES;
  ASSERT_EQ(view_->SetMargins(&margins), S_OK);
  ASSERT_EQ(view_->Clear(), S_OK);
  const POINT first = Position(Add(picon_));
  EXPECT_EQ(first.x, 30);
  EXPECT_EQ(first.y, 30);
  EXPECT_EQ(Position(Add(picon_)).x, 30 + 64 + 10 + 10);
}

TEST_F(TileView, UnsupportedSlotsAndAMissingWindow) {
  EXPECT_EQ(view_->NotSupportedA(1, 2), -1);
  EXPECT_EQ(view_->NotSupportedB(1, 2, 3), -1);
  IBinTileView* other = nullptr;
  ASSERT_EQ(zxr::CreateThenQuery(&rvx::BinTileViewObject::Make, IID_IBinTileView, reinterpret_cast<void**>(&other)),
            S_OK);
  EXPECT_EQ(other->Attach(nullptr, nullptr, 0), -1);
  other->Release();
  IWMX* display = nullptr;
  LONG overlay = 0;
  ASSERT_EQ(view_->GetDisplay(&display, &overlay), S_OK);
  EXPECT_EQ(overlay, 5);
  display->Release();
}

// The glow of a mid-grey tile: its size and offset, the enlarged picture opaque in the middle, the
// pale-yellow tint (blue below green and red), alpha falling away from the picture, and the
// corners clear.
TEST_F(TileView, TheHighlightGlowFollowsItsSteps) {
  BinTile* tile = Add(picon_);
  ASSERT_EQ(view_->AddHighlight(tile), S_OK);
  const ZxrSurface& glow = tile->highlight;
  ASSERT_EQ(glow.width, 64 + 66);
  ASSERT_EQ(glow.height, 48 + 62);
  ASSERT_EQ(glow.format, ZXR_FORMAT_ARGB32);
  const auto pixel = [&](LONG x, LONG y) { return glow.bits + std::ptrdiff_t(y) * glow.stride + x * 4; };

  // The enlarged picture covers (24, 24) to (24 + 82, 24 + 62): opaque, the tile's grey.
  for (LONG y = 24; y < 24 + 62; ++y) {
    for (LONG x = 24; x < 24 + 82; ++x) {
      ASSERT_EQ(pixel(x, y)[0], 255) << x << "," << y;
      ASSERT_EQ(pixel(x, y)[1], 0x60) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(0, 0)[0], 0);
  EXPECT_EQ(pixel(glow.width - 1, glow.height - 1)[0], 0);

  // Along the middle row, left of the picture: alpha rises towards it, the tint is pale yellow.
  const LONG row = 24 + 31;
  int previous = -1;
  for (LONG x = 4; x < 24; ++x) {
    const BYTE* p = pixel(x, row);
    EXPECT_GE(int(p[0]), previous) << x;
    previous = p[0];
    if (p[0] > 8) {
      EXPECT_LT(p[1], p[2]) << "blue below green at " << x;
      EXPECT_NEAR(p[2], p[3], 1) << "green and red alike at " << x;
    }
  }
  EXPECT_GT(previous, 40) << "a visible glow next to the picture";

  // The same steps worked here on the raster's blur output give the same bytes.
  IZXR* raster = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_ZXR, nullptr, CLSCTX_INPROC_SERVER, IID_IZXR, reinterpret_cast<void**>(&raster)),
            S_OK);
  raster->Initialize();
  std::vector<BYTE> bits;
  ZxrSurface again{};
  ASSERT_EQ(rvx::BuildGlow(*raster, picon_.record, bits, again), S_OK);
  EXPECT_EQ(std::vector<BYTE>(glow.bits, glow.bits + glow.stride * glow.height), bits);
  // Step seven's curve and step six's cut-out on single values.
  EXPECT_EQ(rvx::Brighten(60), 60);
  EXPECT_EQ(rvx::Brighten(30), 15);
  EXPECT_EQ(rvx::Brighten(200), 255);
  BYTE under[4] = {200, 100, 120, 120};
  rvx::CutOut(under, 255);
  EXPECT_EQ(under[0], 0) << "nothing of the glow under an opaque picture";
  BYTE beside[4] = {200, 100, 120, 120};
  rvx::CutOut(beside, 0);
  EXPECT_EQ(beside[0], 200);
  EXPECT_EQ(beside[1], 100 * 255 / 201 * 200 / 255);
  raster->Release();
}

TEST_F(TileView, RemovingATileAndClearingLeaveNothingToHit) {
  BinTile* first = Add(picon_);
  BinTile* second = Add(picon_);
  ASSERT_EQ(view_->AddHighlight(first), S_OK);
  ASSERT_EQ(view_->RemoveTile(first), S_OK);
  EXPECT_EQ(Hit(20, 20, BIN_HIT_TILES | BIN_HIT_HIGHLIGHTS), nullptr);
  EXPECT_EQ(Hit(80, 20, BIN_HIT_TILES), second);
  ASSERT_EQ(view_->Clear(), S_OK);
  EXPECT_EQ(Hit(80, 20, BIN_HIT_TILES), nullptr);
  EXPECT_EQ(Position(Add(picon_)).x, 2);
}

}  // namespace
