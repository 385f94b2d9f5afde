// The glow: its shape rules, the halo mask, painting through it onto bitmaps and devices, and
// its class as other programs create it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "ctlkit/classes.h"
#include "ctlkit/glow.h"

using ctlkit::NorvGlow;

namespace {

// A glow object with one reference, made through the library's class table.
class Glow {
 public:
  Glow() {
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvGlow, IID_INorvGlow, reinterpret_cast<void**>(&glow_)), S_OK);
  }
  ~Glow() { glow_->Release(); }
  Glow(const Glow&) = delete;
  Glow& operator=(const Glow&) = delete;

  INorvGlow* operator->() const { return glow_; }
  NorvGlow* object() const { return static_cast<NorvGlow*>(glow_); }
  // The mask byte at (column, row from the top).
  BYTE MaskAt(int x, int y) const { return object()->mask()->Row(y)[x]; }

 private:
  INorvGlow* glow_ = nullptr;
};

// A 24-bit bitmap filled with one colour (blue, green, red bytes).
Dib Canvas(int width, int height, BYTE b, BYTE g, BYTE r) {
  Dib dib;
  dib.Create(width, height, 24);
  dib.Clear(RGB(r, g, b));
  return dib;
}

std::vector<BYTE> Pixel(const Dib& dib, int x, int y) {
  const BYTE* p = dib.Row(y) + 3 * x;
  return {p[0], p[1], p[2]};
}

TEST(GlowTest, NewGlowHasNoShape) {
  Glow glow;
  SIZE size{7, 7};
  LONG spread = 9;
  EXPECT_EQ(glow->GetSize(&size, &spread), S_OK);
  EXPECT_EQ((std::vector<LONG>{size.cx, size.cy, spread}), (std::vector<LONG>{0, 0, 0}));
  EXPECT_EQ(glow->GetSize(nullptr, nullptr), S_FALSE);
  EXPECT_EQ(glow->Build(), E_FAIL);
  EXPECT_EQ(glow->RenderRect(0, 0, 1, 1, 255), E_FAIL);
  Dib canvas = Canvas(4, 4, 0, 0, 0);
  EXPECT_EQ(glow->DrawToDib(canvas.GetInfo(), canvas.GetBits(), 0, 0), E_FAIL);
  EXPECT_EQ(glow->Reserved10(0, 0, 0), E_NOTIMPL);
}

TEST(GlowTest, ShapeRules) {
  struct Case {
    const char* what;
    bool with_size;
    SIZE size;
    LONG spread;
    HRESULT result;
    std::vector<LONG> after;  // width, height, spread
  };
  // Each case starts from a 10 x 8 glow with spread 3.
  const Case cases[] = {
      {"spread below the new height", true, {20, 10}, 5, S_OK, {20, 10, 5}},
      {"spread equal to the height is ignored", true, {20, 10}, 10, S_OK, {20, 10, 3}},
      {"spread alone, below the height", false, {}, 7, S_OK, {10, 8, 7}},
      {"spread alone, too large", false, {}, 8, S_FALSE, {10, 8, 3}},
      {"negative spread counts as too large", false, {}, -1, S_FALSE, {10, 8, 3}},
      {"negative sizes become 0", true, {-4, -2}, 0, S_OK, {0, 0, 3}},
  };
  for (const Case& c : cases) {
    Glow glow;
    const SIZE start{10, 8};
    ASSERT_EQ(glow->SetShape(&start, 3), S_OK);
    EXPECT_EQ(glow->SetShape(c.with_size ? &c.size : nullptr, c.spread), c.result) << c.what;
    SIZE size{};
    LONG spread = 0;
    glow->GetSize(&size, &spread);
    EXPECT_EQ((std::vector<LONG>{size.cx, size.cy, spread}), c.after) << c.what;
  }
}

TEST(GlowTest, HaloMask) {
  Glow glow;
  const SIZE size{9, 9};
  ASSERT_EQ(glow->SetShape(&size, 0), S_OK);
  ASSERT_EQ(glow->Build(), S_OK);
  EXPECT_EQ(glow.MaskAt(4, 4), 255);
  for (const auto& [x, y] : {std::pair{0, 0}, {8, 0}, {0, 8}, {8, 8}}) EXPECT_EQ(glow.MaskAt(x, y), 0);
  EXPECT_EQ(glow.MaskAt(4, 0), BYTE(255.0 * std::exp(-5.5 * 16 / 20.25)));
  for (int y = 0; y < 9; ++y) {
    for (int x = 0; x < 4; ++x) EXPECT_EQ(glow.MaskAt(x, y), glow.MaskAt(8 - x, y)) << x << "," << y;
  }
  // With a spread the centre lies inside the inner ellipse and stays clear; the ring is bright.
  ASSERT_EQ(glow->SetShape(nullptr, 4), S_OK);
  EXPECT_EQ(glow.object()->mask(), nullptr);
  ASSERT_EQ(glow->Build(), S_OK);
  EXPECT_EQ(glow.MaskAt(4, 4), 0);
  EXPECT_GT(glow.MaskAt(4, 2), 200);
}

TEST(GlowTest, SolidMaskPaintsEvenly) {
  Glow glow;
  const SIZE size{6, 4};
  ASSERT_EQ(glow->SetShape(&size, 0), S_OK);
  ASSERT_EQ(glow->RenderRect(0, 0, 6, 4, 255), S_OK);
  // Only the low 24 bits of the colour count; an alpha above 255 is full.
  ASSERT_EQ(glow->SetColor(0xAB112233), S_OK);
  ASSERT_EQ(glow->SetAlpha(300), S_OK);
  Dib canvas = Canvas(10, 8, 10, 20, 30);
  ASSERT_EQ(glow->DrawToDib(canvas.GetInfo(), canvas.GetBits(), 2, 3), S_OK);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 8 && y >= 3 && y < 7;
      const std::vector<BYTE> painted{0x11, 0x22, 0x33}, background{10, 20, 30};
      EXPECT_EQ(Pixel(canvas, x, y), inside ? painted : background) << x << "," << y;
    }
  }

  // Half the alpha: every covered pixel the same mix of background and colour.
  Dib half = Canvas(6, 4, 0, 0, 0);
  ASSERT_EQ(glow->SetColor(RGB(200, 200, 200)), S_OK);
  ASSERT_EQ(glow->SetAlpha(128), S_OK);
  ASSERT_EQ(glow->DrawToDib(half.GetInfo(), half.GetBits(), 0, 0), S_OK);
  const std::vector<BYTE> first = Pixel(half, 0, 0);
  EXPECT_GT(first[0], 80);
  EXPECT_LT(first[0], 120);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(Pixel(half, x, y), first);

  // A new shape drops what was filled in.
  ASSERT_EQ(glow->SetShape(&size, 0), S_OK);
  ASSERT_EQ(glow->Build(), S_OK);
  EXPECT_EQ(glow.MaskAt(0, 0), 0);
  Dib zero = Canvas(6, 4, 1, 2, 3);
  ASSERT_EQ(glow->SetAlpha(0), S_OK);
  EXPECT_EQ(glow->DrawToDib(zero.GetInfo(), zero.GetBits(), 0, 0), S_OK);
  EXPECT_EQ(Pixel(zero, 2, 2), (std::vector<BYTE>{1, 2, 3}));
  // Painting wholly outside the target fails.
  ASSERT_EQ(glow->SetAlpha(255), S_OK);
  EXPECT_EQ(glow->DrawToDib(zero.GetInfo(), zero.GetBits(), 50, 50), E_FAIL);
}

TEST(GlowTest, DeviceDrawMatchesBitmapDraw) {
  Glow glow;
  const SIZE size{11, 7};
  ASSERT_EQ(glow->SetShape(&size, 2), S_OK);
  ASSERT_EQ(glow->SetColor(RGB(250, 120, 10)), S_OK);
  ASSERT_EQ(glow->SetAlpha(200), S_OK);

  Dib expected = Canvas(20, 12, 40, 60, 80);
  ASSERT_EQ(glow->DrawToDib(expected.GetInfo(), expected.GetBits(), 5, 3), S_OK);

  Dib device = Canvas(20, 12, 40, 60, 80);
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, device.GetInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  std::memcpy(bits, device.GetBits(), std::size_t(device.GetStride()) * 12);
  HGDIOBJ previous = SelectObject(dc, section);
  EXPECT_EQ(glow->DrawToDC(dc, 5, 3), S_OK);
  GdiFlush();
  EXPECT_EQ(std::memcmp(bits, expected.GetBits(), std::size_t(expected.GetStride()) * 12), 0);
  SelectObject(dc, previous);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace
