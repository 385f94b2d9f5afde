// The text renderer: coverage masks of pinned fonts against goldens and their coverage sums,
// hard-edged masks, the reduction filter, when a mask is kept or dropped, and drawing into
// bitmaps and onto device contexts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ctlkit/text_renderer.h"
#include "norv/test_support.h"
#include "text/text_shared.h"
#include "win/gdi_text.h"

using ctlkit::NorvTextRenderer;

namespace {

// Owns one reference to a renderer made without an outer object: taken in the constructor, given
// back in the destructor. Copying is deleted because a copy would give back the same reference a
// second time.
class Renderer {
 public:
  Renderer() {
    HRESULT hr = S_OK;
    object_ = static_cast<NorvTextRenderer*>(NorvTextRenderer::CreateObject(nullptr, &hr));
    object_->NonDelegatingAddRef();
  }
  ~Renderer() { object_->NonDelegatingRelease(); }
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  NorvTextRenderer* operator->() const { return object_; }

 private:
  NorvTextRenderer* object_;
};

// The mask's values, rows from the top.
std::vector<BYTE> MaskValues(const Dib& mask) {
  std::vector<BYTE> values;
  for (LONG y = 0; y < mask.GetHeight(); ++y) {
    // The mask is stored bottom-up, so row 0 from the top of a 14-row mask is stored row 13. Rows
    // are stepped by the stride but only the width is copied, which keeps padding bytes out of the
    // sums and goldens.
    const BYTE* row = mask.GetBits() + std::size_t(mask.GetHeight() - 1 - y) * std::size_t(mask.GetStride());
    values.insert(values.end(), row, row + mask.GetWidth());
  }
  return values;
}

long Sum(const std::vector<BYTE>& values) {
  long sum = 0;
  for (BYTE v : values) sum += v;
  return sum;
}

TEST(TextRenderer, TargetSizesRoundUp) {
  struct Case {
    SIZE oversampled;
    int factor;
    SIZE target, rounding;
  };
  // The target is the oversampled size divided by the factor and rounded up, and the rounding is
  // what was added to get there: 101 becomes 13 * 8 = 104 with 3 added, 115 becomes 15 * 8 = 120
  // with 5 added. Exact multiples and factor 1 add nothing.
  const Case cases[] = {
      {{101, 115}, 8, {13, 15}, {3, 5}},
      {{96, 16}, 8, {12, 2}, {0, 0}},
      {{37, 15}, 1, {37, 15}, {0, 0}},
  };
  for (const Case& c : cases) {
    // Starts at -1 so that an expected rounding of 0 proves the function wrote it.
    SIZE rounding{-1, -1};
    const SIZE target = ctlkit::TargetSize(c.oversampled, c.factor, &rounding);
    EXPECT_EQ((std::vector<LONG>{target.cx, target.cy, rounding.cx, rounding.cy}),
              (std::vector<LONG>{c.target.cx, c.target.cy, c.rounding.cx, c.rounding.cy}));
  }
}

TEST(TextRenderer, FilterWeighsTheCellAndItsMargin) {
  const auto& tables = ctlkit::text::Filter();
  // A window of set samples is full coverage, short only of what truncating 32 entries loses.
  std::int32_t full = 0;
  // The window is 16 rows of two 8-sample halves. Only 8 rows of tables are indexed, because row i
  // and row 15 - i weigh the same, hence the min. 0xFF sets all eight samples of a half, and 16
  // rows times 2 halves are the 32 lookups whose truncation the bounds below allow for.
  for (int i = 0; i < 16; ++i) full += tables[std::size_t(std::min(i, 15 - i))][0][0xFF] + tables[std::size_t(std::min(i, 15 - i))][1][0xFF];
  EXPECT_LE(full, ctlkit::text::kFullCoverage);
  EXPECT_GE(full, ctlkit::text::kFullCoverage - 32);
  // Coverage carries 16 fraction bits. Whatever truncation takes away, a solid window must still
  // shift down to 255, or the inside of a thick stroke would never be fully opaque.
  EXPECT_EQ(full >> 16, 255);
  // The corners weigh against, the centre most; the halves mirror each other.
  EXPECT_LT(tables[0][0][0x80], 0);
  // In the left half the high bit is the outermost sample and the low bit the one beside the
  // centre, so 0x01 must outweigh 0x02. In the right half the order is reversed, which is why 0x80
  // on the left pairs with 0x01 on the right.
  EXPECT_GT(tables[7][0][0x01], tables[7][0][0x02]);
  EXPECT_EQ(tables[3][0][0x80], tables[3][1][0x01]);
}

TEST(TextRenderer, WithoutTextOrFont) {
  Renderer renderer;
  // Filled with 7 to show that a failing GetSize still clears the size it was given.
  SIZE size{7, 7};
  EXPECT_EQ(renderer->GetSize(&size), E_FAIL);
  EXPECT_EQ((std::vector<LONG>{size.cx, size.cy}), (std::vector<LONG>{0, 0}));
  EXPECT_EQ(renderer->Render(), E_PENDING);
  Dib target(8, 8, 24);
  EXPECT_EQ(renderer->DrawToDib(target.GetInfo(), target.GetBits(), 0, 0), E_FAIL);
  // Text alone is not enough: with no font set, rendering still answers E_PENDING and measuring
  // fails.
  renderer->SetText("no font");
  EXPECT_EQ(renderer->Render(), E_PENDING);
  EXPECT_EQ(renderer->MeasureText(0, 3, &size), E_FAIL);
  EXPECT_EQ(renderer->Reserved3(0), E_NOTIMPL);
  EXPECT_EQ(renderer->Reserved14(0, 0, 0), E_NOTIMPL);
  EXPECT_EQ(renderer->SetText(nullptr), E_INVALIDARG);
}

TEST(TextRenderer, MasksOfPinnedFonts) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  struct Case {
    const char* face;
    long size;
    long style;
    const char* text;
    LONG width, height;
    long coverage;
  };
  // The sums are exact, so a change of a single grey level in a mask is caught even where the
  // picture looks the same. The hard-edged sum is 184 * 255 = 46920, as it must be a multiple of
  // 255.
  const Case cases[] = {
      {"Arial", 14, 0, "Play the show", 78, 14, 51417},
      {"Times New Roman", 12, ctlkit::kTextBold | ctlkit::kTextItalic, "Quartz & Fjord", 71, 12, 48092},
      {"Courier New", 10, ctlkit::kTextUnderline, "under_line 42", 70, 10, 33352},
      {"Arial", 14, ctlkit::kTextHardEdges, "Hard edges", 66, 14, 46920},
  };
  const LONG pictureWidth = 100;
  std::vector<std::uint32_t> picture;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    Renderer renderer;
    renderer->SetFont(c.face, c.size, c.style);
    renderer->SetText(c.text);
    ASSERT_EQ(renderer->Render(), S_OK);
    const Dib* mask = renderer->mask();
    ASSERT_NE(mask, nullptr);
    SIZE size{};
    ASSERT_EQ(renderer->GetSize(&size), S_OK);
    EXPECT_EQ((std::vector<LONG>{mask->GetWidth(), mask->GetHeight(), size.cx, size.cy}),
              (std::vector<LONG>{c.width, c.height, c.width, c.height}));
    const std::vector<BYTE> values = MaskValues(*mask);
    EXPECT_EQ(Sum(values), c.coverage);
    if ((c.style & ctlkit::kTextHardEdges) != 0) {
      for (BYTE v : values) ASSERT_TRUE(v == 0 || v == 255) << int(v);
    } else {
      // A smooth mask needs at least one value between 0 and 255; without this check, a style
      // mix-up that gave hard edges would show only as a wrong sum.
      EXPECT_GT(std::count_if(values.begin(), values.end(), [](BYTE v) { return v > 0 && v < 255; }), 0);
    }
    ASSERT_LE(mask->GetWidth(), pictureWidth);
    // Stacks the masks into one picture of fixed width. Cells outside a mask, and two extra rows
    // below each, get a colour that no grey can equal, so a mask's extent is visible in the
    // golden. The heights 14, 12, 10 and 14 give 16 + 14 + 12 + 16 = 58 rows.
    for (LONG y = 0; y < mask->GetHeight() + 2; ++y) {
      for (LONG x = 0; x < pictureWidth; ++x) {
        const bool inside = y < mask->GetHeight() && x < mask->GetWidth();
        // Multiplying by 0x010101 repeats the value in all three channels: 128 becomes 0x808080.
        picture.push_back(inside ? values[std::size_t(y * mask->GetWidth() + x)] * 0x010101u : 0x0000FFu);
      }
    }
  }
  EXPECT_TRUE(norv::test::matches_golden(picture, pictureWidth, LONG(picture.size()) / pictureWidth,
                                         "ctlkit/tests/data/text_masks_golden.png"));
}

TEST(TextRenderer, MaskIsKeptUntilTextOrFontChanges) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Renderer renderer;
  renderer->SetFont("Arial", 12, 0);
  renderer->SetText("Same");
  ASSERT_EQ(renderer->Render(), S_OK);
  struct Step {
    const char* name;
    std::function<void()> change;
    bool kept;
  };
  // The steps run in order on one renderer and build on each other: the size step differs only in
  // size because the face step before it already chose Times New Roman. Reordering them would
  // change what each one proves.
  const Step steps[] = {
      {"same text", [&] { renderer->SetText("Same"); }, true},
      {"same font", [&] { renderer->SetFont("Arial", 12, 0); }, true},
      {"colour", [&] { renderer->SetColor(0x123456); }, true},
      {"alpha", [&] { renderer->SetAlpha(7); }, true},
      {"other text", [&] { renderer->SetText("Other"); }, false},
      {"other face", [&] { renderer->SetFont("Times New Roman", 12, 0); }, false},
      {"other size", [&] { renderer->SetFont("Times New Roman", 13, 0); }, false},
      {"other style", [&] { renderer->SetFont("Times New Roman", 13, ctlkit::kTextBold); }, false},
      {"freed", [&] { renderer->FreeRender(); }, false},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Rendering at the start of each step restores a mask dropped by the step before, so a missing
    // mask afterwards can only come from this step's change.
    ASSERT_EQ(renderer->Render(), S_OK);
    step.change();
    EXPECT_EQ(renderer->mask() != nullptr, step.kept);
  }
}

TEST(TextRenderer, MeasuresAndHandsBackText) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Renderer renderer;
  renderer->SetFont("Arial", 14, 0);
  renderer->SetText("Caption");
  SIZE whole{}, part{}, none{5, 5};
  ASSERT_EQ(renderer->GetSize(&whole), S_OK);
  ASSERT_EQ(renderer->MeasureText(0, 7, &part), S_OK);
  // Measuring rounds down, the mask's size up.
  EXPECT_LE(part.cx, whole.cx);
  EXPECT_GE(part.cx, whole.cx - 1);
  // A negative count succeeds with an empty size, and the 5s show that the size is really written.
  EXPECT_EQ(renderer->MeasureText(0, -1, &none), S_OK);
  EXPECT_EQ((std::vector<LONG>{none.cx, none.cy}), (std::vector<LONG>{0, 0}));
  SIZE head{}, tail{}, beyond{};
  ASSERT_EQ(renderer->MeasureText(0, 3, &head), S_OK);
  // The count of 100 runs past the end of the text and is cut to the four letters left, as the
  // bound on head plus tail shows. A start beyond the end, 50 below, succeeds with width 0.
  ASSERT_EQ(renderer->MeasureText(3, 100, &tail), S_OK);
  EXPECT_GT(head.cx, 0);
  EXPECT_LT(head.cx, part.cx);
  EXPECT_LE(head.cx + tail.cx, part.cx + 1);
  ASSERT_EQ(renderer->MeasureText(50, 3, &beyond), S_OK);
  EXPECT_EQ(beyond.cx, 0);

  long length = 0;
  // "Caption" has 7 letters and needs 8 bytes with its terminator. A buffer of 7 is refused, yet
  // the needed length of 8 is still reported, so a caller can ask again with enough room.
  char exact[7];
  EXPECT_EQ(renderer->GetText(&length, exact, 7), E_FAIL);
  EXPECT_EQ(length, 8);
  char room[8];
  EXPECT_EQ(renderer->GetText(nullptr, room, 8), S_OK);
  EXPECT_STREQ(room, "Caption");
  Renderer empty;
  EXPECT_EQ(empty->GetText(&length, room, 8), E_FAIL);
  EXPECT_EQ(length, 0);
}

// A 24-bit bottom-up picture filled with one colour.
struct Canvas {
  Canvas(int width, int height, COLORREF background) : dib(width, height, 24) { dib.Clear(background); }
  std::vector<BYTE> bytes() const {
    const BYTE* bits = dib.GetBits();
    return std::vector<BYTE>(bits, bits + std::size_t(dib.GetStride()) * std::size_t(dib.GetHeight()));
  }
  Dib dib;
};

TEST(TextRenderer, DrawsIntoBitmapsAndDeviceContextsAlike) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  Renderer renderer;
  renderer->SetFont("Arial", 30, ctlkit::kTextBold);
  renderer->SetText("Blend");
  renderer->SetColor(0xFF1020C0);  // the top byte is not part of the colour
  renderer->SetAlpha(1000);

  // Alpha 1000 is opaque: full coverage paints the colour itself.
  Canvas opaque(120, 40, RGB(0, 0, 0));
  ASSERT_EQ(renderer->DrawToDib(opaque.dib.GetInfo(), opaque.dib.GetBits(), 3, 2), S_OK);
  // No Render call comes before this: DrawToDib made the mask itself, and it stays available
  // afterwards.
  const std::vector<BYTE> mask = MaskValues(*renderer->mask());
  const LONG maskWidth = renderer->mask()->GetWidth();
  const auto full = std::find(mask.begin(), mask.end(), BYTE(255));
  ASSERT_NE(full, mask.end());
  // Turns the index of the first full-coverage value into a column and row of the mask, then adds
  // the drawing position (3, 2) to find the same pixel on the canvas.
  const LONG fx = LONG(full - mask.begin()) % maskWidth + 3, fy = LONG(full - mask.begin()) / maskWidth + 2;
  EXPECT_EQ(opaque.dib.GetPixel(fx, fy), 0xC02010u);  // stored blue, green, red

  // The same picture drawn through a device context.
  renderer->SetAlpha(150);
  Canvas direct(120, 40, RGB(200, 180, 40));
  ASSERT_EQ(renderer->DrawToDib(direct.dib.GetInfo(), direct.dib.GetBits(), 3, 2), S_OK);
  Canvas through(120, 40, RGB(200, 180, 40));
  HDC dc = CreateCompatibleDC(nullptr);
  void* bits = nullptr;
  HBITMAP section = CreateDIBSection(dc, through.dib.GetInfo(), DIB_RGB_COLORS, &bits, nullptr, 0);
  ASSERT_NE(section, nullptr);
  // The section must start from the same background as the direct canvas, because at alpha 150 the
  // result depends on what lies underneath.
  std::memcpy(bits, through.dib.GetBits(), through.bytes().size());
  HGDIOBJ previous = SelectObject(dc, section);
  ASSERT_EQ(renderer->DrawToDC(dc, 3, 2), S_OK);
  // GDI may batch drawing calls, so they are flushed before the section's memory is read directly.
  GdiFlush();
  EXPECT_EQ(std::vector<BYTE>(static_cast<BYTE*>(bits), static_cast<BYTE*>(bits) + through.bytes().size()),
            direct.bytes());
  // Guards the comparison above, which would also hold if neither path had drawn anything.
  EXPECT_NE(direct.bytes(), Canvas(120, 40, RGB(200, 180, 40)).bytes());

  // Alpha 0 draws nothing and succeeds.
  renderer->SetAlpha(0);
  Canvas untouched(60, 24, RGB(9, 9, 9));
  EXPECT_EQ(renderer->DrawToDib(untouched.dib.GetInfo(), untouched.dib.GetBits(), 0, 0), S_OK);
  EXPECT_EQ(renderer->DrawToDC(dc, 0, 0), S_OK);
  EXPECT_EQ(untouched.bytes(), Canvas(60, 24, RGB(9, 9, 9)).bytes());
  // A bitmap cannot be deleted while it is selected into a device context, so the previous one
  // goes back first.
  SelectObject(dc, previous);
  DeleteObject(section);
  DeleteDC(dc);
}

}  // namespace
