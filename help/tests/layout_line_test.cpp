// The display list's items: a line's runs and where they go, the anchors links leave on it,
// and how runs and picture slices draw into the page bitmap and print onto a device context.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/text_renderer.h"
#include "display/layout_line.h"
#include "foundation/dib.h"
#include "norv/test_support.h"
#include "text_renderers.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/gdi.h"

namespace {

using help::CLayoutLine;
using help::CPictureFrame;
using help::CPictureSlice;
using help::HelpFontRecord;
using help::HelpLinkKind;
using help::HtmlElement;

constexpr COLORREF kWhite = 0xFFFFFF;

class HelpDisplayList : public help::test::WithTextRenderers {
 protected:
  static HtmlElement Linked(std::int32_t link) {
    HtmlElement element;
    element.link = link;
    element.target = "page.htm";
    return element;
  }

  // The bounding box of the pixels that are not white (empty when there are none).
  static RECT Drawn(const Dib& page) {
    RECT box{page.GetWidth(), page.Rows(), -1, -1};
    for (int y = 0; y < page.Rows(); ++y) {
      for (int x = 0; x < page.GetWidth(); ++x) {
        if ((page.GetPixel(x, y) & 0xFFFFFF) == kWhite) continue;
        box = {std::min<LONG>(box.left, x), std::min<LONG>(box.top, y), std::max<LONG>(box.right, x),
               std::max<LONG>(box.bottom, y)};
      }
    }
    return box;
  }

};

// A frame stands at the left margin of its line with its spacing; a linked picture's bevel is
// bordered, and a frame wider than the margins are apart is cut at the right margin.
TEST(HelpPictureFrame, PlaceSetsTheRectangleBorderAndCut) {
  struct Case {
    const char* what;
    long width, height, hspace, vspace;
    bool bordered;
    RECT frame;
    long margin;
    SIZE bevel;
  };
  const Case cases[] = {
      {"plain", 40, 20, 4, 2, false, {10, 100, 54, 124}, 0, {40, 20}},
      {"bordered", 40, 20, 0, 0, true, {10, 100, 50, 120}, 3, {46, 26}},
      {"cut at the right margin", 300, 20, 0, 0, false, {10, 100, 200, 120}, 0, {190, 20}},
      {"bordered and cut", 300, 20, 0, 0, true, {10, 100, 200, 120}, 3, {190, 26}},
  };
  for (const Case& c : cases) {
    CPictureFrame frame;
    const SIZE bevel = frame.Place(c.width, c.height, c.hspace, c.vspace, 100, 10, 200, c.bordered);
    EXPECT_EQ(frame.frame.left, c.frame.left) << c.what;
    EXPECT_EQ(frame.frame.top, c.frame.top) << c.what;
    EXPECT_EQ(frame.frame.right, c.frame.right) << c.what;
    EXPECT_EQ(frame.frame.bottom, c.frame.bottom) << c.what;
    EXPECT_EQ(frame.marginX, c.margin) << c.what;
    EXPECT_EQ(frame.marginY, c.margin) << c.what;
    EXPECT_EQ(bevel.cx, c.bevel.cx) << c.what;
    EXPECT_EQ(bevel.cy, c.bevel.cy) << c.what;
  }
}

TEST_F(HelpDisplayList, RunsFollowThePenAndLinksLeaveAnchors) {
  CLayoutLine line(6, 20);
  const HtmlElement plain = Linked(help::kLinkNone);
  const HtmlElement href = Linked(help::kLinkHref);
  const HtmlElement picon = Linked(help::kLinkPicon);
  const HtmlElement view = Linked(help::kLinkView);
  const HtmlElement program = Linked(help::kLinkProgram);
  const HelpFontRecord font;
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "plain", SIZE{30, 15}, font, &plain, nullptr, nullptr), S_OK);
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "link", SIZE{25, 16}, font, &href, nullptr, nullptr), S_OK);
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "cap", SIZE{10, 15}, font, &picon, nullptr, nullptr), S_OK);
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "view", SIZE{20, 15}, font, &view, nullptr, nullptr), S_OK);
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "prog", SIZE{20, 15}, font, &program, nullptr, nullptr), S_OK);
  ASSERT_EQ(line.AddTextRun(renderers_.get(), " ", SIZE{4, 15}, font, nullptr, nullptr, nullptr), S_OK);
  // No class object: no run, and the pen stays.
  EXPECT_EQ(line.AddTextRun(nullptr, "lost", SIZE{50, 15}, font, &href, nullptr, nullptr), E_FAIL);

  std::vector<std::vector<LONG>> rects;
  for (const help::CTextRunItem& run : line.Runs()) {
    rects.push_back({run.Rect().left, run.Rect().top, run.Rect().right, run.Rect().bottom});
    EXPECT_TRUE(run.HasText());
  }
  EXPECT_EQ(rects, (std::vector<std::vector<LONG>>{
                       {6, 20, 36, 20}, {36, 20, 61, 20}, {61, 20, 71, 20}, {71, 20, 91, 20}, {91, 20, 111, 20},
                       {111, 20, 115, 20}}));
  EXPECT_EQ(line.Position().x, 115);

  ASSERT_NE(line.Anchors(), nullptr);
  struct Probe {
    long x, y;
    HelpLinkKind kind;
  };
  // Each anchor covers its run, both edges inside; the plain run and the picon caption have none.
  for (const Probe& probe : {Probe{36, 20, HelpLinkKind::Href}, Probe{61, 36, HelpLinkKind::Href},
                             Probe{71, 20, HelpLinkKind::View}, Probe{111, 35, HelpLinkKind::Program},
                             Probe{20, 25, HelpLinkKind::None}, Probe{65, 25, HelpLinkKind::None},
                             Probe{112, 25, HelpLinkKind::None}}) {
    const help::CAnchorItem* anchor = line.Anchors()->FindAt(probe.x, probe.y);
    EXPECT_EQ(anchor != nullptr ? anchor->kind : HelpLinkKind::None, probe.kind) << probe.x << "," << probe.y;
  }
}

TEST_F(HelpDisplayList, RunsDrawAtTheirPlaceLessTheScrollAndNotLeftOfIt) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  CLayoutLine line(40, 100);
  HelpFontRecord font;
  font.colour = 0x000000;
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "Hello", SIZE{34, 15}, font, nullptr, nullptr, nullptr), S_OK);

  Dib page(200, 40);
  page.Clear(kWhite);
  line.Draw(10, 90, page);
  const RECT box = Drawn(page);
  // The text's ink lies inside its cell at (30, 10).
  EXPECT_GE(box.left, 30);
  EXPECT_LE(box.right, 30 + 40);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.bottom, 10 + 20);
  EXPECT_LT(box.left, box.right);

  // Scrolled past its right edge, the run draws nothing.
  page.Clear(kWhite);
  line.Draw(75, 90, page);
  EXPECT_EQ(Drawn(page).right, -1);
}

TEST_F(HelpDisplayList, SlicesCopyTheirBandOfTheBevelImage) {
  // A bevel image of 20 x 30 whose row y has the grey (y + 1) * 8 (so rows can be told apart).
  Dib bevel(20, 30);
  auto grey = [](int level) { return static_cast<COLORREF>(level * 0x010101); };
  for (int y = 0; y < 30; ++y) bevel.FillRect(0, y, 20, 1, grey((y + 1) * 8));
  CPictureFrame frame{0, 0, {50, 100, 70, 130}, &bevel};
  const CPictureSlice slice{{50, 115, 70, 130}, &frame};
  CLayoutLine line(70, 130);
  line.SetPictureSlice(&slice, nullptr, nullptr, nullptr);
  EXPECT_EQ(line.Anchors(), nullptr);

  Dib page(100, 60);
  page.Clear(kWhite);
  line.Draw(40, 110, page);
  // The band from row 15 of the bevel lands with its top at the slice's bottom, less the scroll.
  EXPECT_EQ(page.GetPixel(10, 20) & 0xFFFFFF, grey(16 * 8));
  EXPECT_EQ(page.GetPixel(29, 34) & 0xFFFFFF, grey(30 * 8));
  EXPECT_EQ(page.GetPixel(9, 20) & 0xFFFFFF, kWhite);
  EXPECT_EQ(page.GetPixel(30, 20) & 0xFFFFFF, kWhite);
  EXPECT_EQ(page.GetPixel(10, 19) & 0xFFFFFF, kWhite);

  page.Clear(kWhite);
  line.Draw(71, 110, page);
  EXPECT_EQ(Drawn(page).right, -1);
}

TEST_F(HelpDisplayList, SlicesPrintTheirBandScaled) {
  Dib bevel(20, 30);
  bevel.Clear(0x0000FF);
  bevel.FillRect(0, 15, 20, 15, 0x00FF00);  // the band the slice prints
  CPictureFrame frame{0, 0, {50, 100, 70, 130}, &bevel};
  const CPictureSlice slice{{50, 115, 70, 130}, &frame};
  CLayoutLine line(70, 130);
  line.SetPictureSlice(&slice, nullptr, nullptr, nullptr);

  HDC printer = CreateCompatibleDC(nullptr);
  Dib target(200, 200);
  target.Clear(kWhite);
  HBITMAP bitmap = target.CreateBitmapCopy();
  const HGDIOBJ previous = SelectObject(printer, bitmap);
  // Origin (40, 110), top offset 5, scale 2: the band lands at (20, 50) as 40 x 30.
  EXPECT_EQ(line.Print(40, 110, 5, printer, 2.0f, 2.0f), S_OK);
  SelectObject(printer, previous);
  const Dib printed(bitmap);
  const RECT box = Drawn(printed);
  EXPECT_EQ(box.left, 20);
  EXPECT_EQ(box.top, 50);
  EXPECT_EQ(box.right, 59);
  EXPECT_EQ(box.bottom, 79);
  EXPECT_EQ(printed.GetPixel(30, 60) & 0xFFFFFF, 0x00FF00u);
  DeleteObject(bitmap);
  DeleteDC(printer);

  // A frame without its bevel image cannot print: the line stops with that failure.
  CPictureFrame empty{0, 0, {0, 0, 10, 10}, nullptr};
  const CPictureSlice lost{{0, 0, 10, 10}, &empty};
  CLayoutLine failing(10, 10);
  failing.SetPictureSlice(&lost, nullptr, nullptr, nullptr);
  EXPECT_EQ(failing.Print(0, 0, 0, nullptr, 1.0f, 1.0f), E_FAIL);
}

TEST_F(HelpDisplayList, ALinkedSliceLeavesAnAnchorOneLineLower) {
  CPictureFrame frame{3, 3, {6, 0, 112, 56}, nullptr};
  const CPictureSlice slice{{6, 0, 112, 15}, &frame};
  struct Case {
    std::int32_t link;
    HelpLinkKind kind;
  };
  for (const Case& c : {Case{help::kLinkHref, HelpLinkKind::Href}, Case{help::kLinkPicon, HelpLinkKind::Picon},
                        Case{help::kLinkView, HelpLinkKind::View}, Case{help::kLinkProgram, HelpLinkKind::Program},
                        Case{help::kLinkNone, HelpLinkKind::None}}) {
    CLayoutLine line(112, 15);
    line.SetHeight(15);
    const HtmlElement element = Linked(c.link);
    line.SetPictureSlice(&slice, &element, nullptr, nullptr);
    if (c.kind == HelpLinkKind::None) {
      EXPECT_EQ(line.Anchors(), nullptr);
      continue;
    }
    ASSERT_NE(line.Anchors(), nullptr);
    EXPECT_EQ(line.Anchors()->FindAt(6, 14), nullptr) << c.link;
    ASSERT_NE(line.Anchors()->FindAt(6, 15), nullptr) << c.link;
    EXPECT_EQ(line.Anchors()->FindAt(112, 30)->kind, c.kind);
    EXPECT_EQ(line.Anchors()->FindAt(112, 31), nullptr);
  }
}

TEST_F(HelpDisplayList, RunsPrintScaledAndNotLeftOfTheOrigin) {
  HDC screen = CreateCompatibleDC(nullptr);
  ASSERT_NE(screen, nullptr);
  Dib target(400, 200);
  target.Clear(kWhite);
  HBITMAP bitmap = target.CreateBitmapCopy();
  ASSERT_NE(bitmap, nullptr);
  const HGDIOBJ previous = SelectObject(screen, bitmap);

  CLayoutLine line(20, 30);
  HelpFontRecord font;
  ASSERT_EQ(line.AddTextRun(renderers_.get(), "Print me", SIZE{60, 15}, font, nullptr, nullptr, nullptr), S_OK);
  // Origin (10, 20), no offset, scale 2: the text starts at (20, 20).
  EXPECT_EQ(line.Print(10, 20, 0, screen, 2.0f, 2.0f), S_OK);
  SelectObject(screen, previous);
  Dib printed(bitmap);
  const RECT box = Drawn(printed);
  EXPECT_GE(box.left, 20);
  EXPECT_LE(box.left, 30);
  EXPECT_GE(box.top, 20);
  EXPECT_LE(box.bottom, 20 + 45);
  EXPECT_GT(box.right - box.left, 60) << "scaled twice as wide as the screen run";

  // A run left of the origin prints nothing.
  Dib blank(400, 200);
  blank.Clear(kWhite);
  HBITMAP second = blank.CreateBitmapCopy();
  SelectObject(screen, second);
  EXPECT_EQ(line.Print(200, 20, 0, screen, 1.0f, 1.0f), S_OK);
  SelectObject(screen, previous);
  EXPECT_EQ(Drawn(Dib(second)).right, -1);

  // A run longer than the first print buffer reads its text back into a larger one.
  CLayoutLine longLine(0, 0);
  ASSERT_EQ(longLine.AddTextRun(renderers_.get(), std::string(1500, 'w'), SIZE{9000, 15}, font, nullptr, nullptr,
                                nullptr),
            S_OK);
  SelectObject(screen, bitmap);
  EXPECT_EQ(longLine.Print(0, 0, 0, screen, 1.0f, 1.0f), S_OK);
  SelectObject(screen, previous);
  EXPECT_EQ(Drawn(Dib(bitmap)).right, 399) << "the long text runs off the right edge";

  DeleteObject(bitmap);
  DeleteObject(second);
  DeleteDC(screen);
}

}  // namespace
