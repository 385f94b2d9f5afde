// Fractal fields: the fitted height range, the pinned random sequence, seamless tiles, and the
// plain, lit and flat textures painted from them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ctlkit/fractal_field.h"
#include "look_pictures.h"

using ctlkit::FractalField;

namespace {

class Fractal : public ::testing::Test {
 protected:
  void SetUp() override {
    ctlkit::SetLowColourDesktop(false);
    ctlkit::SetFractalSeed(12345);
  }
};

std::uint32_t Lcg(std::uint32_t seed, int steps) {
  for (int i = 0; i < steps; ++i) seed = seed * 214013u + 2531011u;
  return seed;
}

TEST_F(Fractal, FitsTheAmplitudeIntoSixteenBits) {
  FractalField field(64, 64, 1.5);
  EXPECT_EQ(field.levels(), 6);
  EXPECT_EQ(field.scale(), 128);
  EXPECT_EQ(field.shift(), 7);
  EXPECT_EQ(field.start_amplitude(), 192);
  // A roughness that cannot fit is lowered in tenths until it does.
  FractalField rough(256, 256, 40.0);
  EXPECT_GE(rough.shift(), 4);
  EXPECT_LT(rough.roughness(), 40.0);
}

TEST_F(Fractal, DrawsOneRandomValuePerPointItSets) {
  // A square field sets every cell but the first corner exactly once.
  FractalField field(64, 64, 1.5);
  EXPECT_EQ(ctlkit::FractalSeed(), Lcg(12345, 64 * 64 - 1));
}

TEST_F(Fractal, SameSeedSameField) {
  FractalField a(32, 32, 1.2);
  ctlkit::SetFractalSeed(12345);
  FractalField b(32, 32, 1.2);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) ASSERT_EQ(a.height_at(x, y), b.height_at(x, y));
  }
}

// The largest step between neighbours inside the field, and across the wrap.
struct Steps {
  int inside = 0;
  int wrap = 0;
};

Steps RowSteps(const FractalField& f) {
  Steps steps;
  for (int x = 0; x < f.width(); ++x) {
    for (int y = 0; y + 1 < f.height(); ++y) steps.inside = std::max(steps.inside, std::abs(f.height_at(x, y + 1) - f.height_at(x, y)));
    steps.wrap = std::max(steps.wrap, std::abs(f.height_at(x, 0) - f.height_at(x, f.height() - 1)));
  }
  return steps;
}

Steps ColumnSteps(const FractalField& f) {
  Steps steps;
  for (int y = 0; y < f.height(); ++y) {
    for (int x = 0; x + 1 < f.width(); ++x) steps.inside = std::max(steps.inside, std::abs(f.height_at(x + 1, y) - f.height_at(x, y)));
    steps.wrap = std::max(steps.wrap, std::abs(f.height_at(0, y) - f.height_at(f.width() - 1, y)));
  }
  return steps;
}

TEST_F(Fractal, TilesWithoutASeam) {
  for (const auto& [w, h] : {std::pair{64, 64}, std::pair{128, 32}, std::pair{32, 96}}) {
    FractalField field(w, h, 1.5);
    const Steps rows = RowSteps(field), columns = ColumnSteps(field);
    EXPECT_GT(rows.inside, 0) << w << "x" << h;
    EXPECT_LE(rows.wrap, rows.inside) << w << "x" << h;
    EXPECT_LE(columns.wrap, columns.inside) << w << "x" << h;
  }
}

TEST_F(Fractal, RectangleIsCoveredBySquares) {
  // 128 x 32 is four 32 x 32 squares side by side: the square corners all take the first
  // corner's height, and every column between them is set.
  FractalField field(128, 32, 1.5);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(field.height_at(32 * k, 0), field.height_at(0, 0)) << k;
  EXPECT_EQ(ctlkit::FractalSeed(), Lcg(12345, 128 * 32 - 4));
}

TEST_F(Fractal, EmptySizesPaintNothing) {
  FractalField field(0, 16, 1.5);
  EXPECT_EQ(field.MakeTexture(1, 2, 3), nullptr);
  EXPECT_EQ(field.MakeLitTexture(1, 2, 3), nullptr);
}

TEST_F(Fractal, EqualColoursOrALowColourDesktopPaintFlat) {
  const COLORREF c = RGB(10, 100, 200);
  FractalField field(16, 16, 1.5);
  for (const auto& texture : {field.MakeTexture(c, c, c), field.MakeLitTexture(c, c, c)}) {
    ASSERT_NE(texture, nullptr);
    for (int y = 0; y < 16; ++y) {
      const BYTE* p = texture->GetBits() + y * texture->GetStride();
      for (int x = 0; x < 16; ++x) ASSERT_EQ(RGB(p[3 * x + 2], p[3 * x + 1], p[3 * x]), c);
    }
  }
  ctlkit::SetLowColourDesktop(true);
  auto flat = field.MakeTexture(RGB(0, 0, 0), RGB(30, 60, 90), RGB(60, 120, 180));
  EXPECT_EQ(field.last_painter(), FractalField::Painter::Flat);
  const BYTE* p = flat->GetBits();
  EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(30, 60, 90));
}

TEST_F(Fractal, LitFlatFieldTakesTheFlatShade) {
  // Roughness 0 leaves every height at 0: the flat shade 12211 gives ramp entry
  // trunc(511 * (12211 / 16384)^16) = 4.
  FractalField field(8, 8, 0.0);
  auto lit = field.MakeLitTexture(RGB(0, 0, 0), RGB(255, 255, 255), RGB(9, 9, 9));
  const BYTE* p = lit->GetBits();
  EXPECT_EQ(p[0], (4 * 255) >> 9);
  EXPECT_EQ(field.scale(), 16384);
  auto plain = field.MakeTexture(RGB(7, 8, 9), RGB(100, 100, 100), RGB(200, 200, 200));
  p = plain->GetBits();
  EXPECT_EQ(RGB(p[2], p[1], p[0]), RGB(7, 8, 9));
}

look_test::Canvas24 FromDib(const Dib& dib) {
  look_test::Canvas24 canvas(dib.GetWidth(), dib.GetHeight(), 0);
  std::copy(dib.GetBits(), dib.GetBits() + std::size_t(dib.GetStride()) * dib.GetHeight(), canvas.bits());
  return canvas;
}

TEST_F(Fractal, Goldens) {
  FractalField field(64, 64, 1.5);
  auto plain = field.MakeTexture(RGB(207, 158, 96), RGB(212, 163, 101), RGB(40, 60, 120));
  EXPECT_TRUE(look_test::MatchesGolden(FromDib(*plain), "fractal_plain"));
  ctlkit::SetFractalSeed(777);
  FractalField wide(128, 32, 1.0);
  auto lit = wide.MakeLitTexture(RGB(60, 40, 20), RGB(250, 230, 180), RGB(0, 0, 0));
  EXPECT_TRUE(look_test::MatchesGolden(FromDib(*lit), "fractal_lit"));
}

}  // namespace
