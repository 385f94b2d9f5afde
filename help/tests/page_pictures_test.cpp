// Help pages as the page view draws them, against golden pictures: text beside a lit picture
// and back at the margin below it, a picture link in its lit frame, a rule, CLEAR past a
// picture, and a word that widens the page. Pictures are drawn at build time by the test itself.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/dib.h"
#include "layout/page_layout.h"
#include "norv/test_support.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "text_renderers.h"
#include "win/file.h"

namespace {

using help::CPageLayout;

class HelpPagePictures : public help::test::WithTextRenderers {
 protected:
  void SetUp() override {
    WithTextRenderers::SetUp();
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                    (norv::test::bin_dir() / "pixvert2.so").string()}),
              0);
    const std::filesystem::path folder = norv::test::fresh_dir("pictures");
    ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
    // Two pictures of plain bands, so that a golden shows where each part went.
    Picture("bands.bmp", 120, 60, {0x3060C0, 0xE0C040});
    Picture("small.bmp", 40, 30, {0x208040, 0xC03030});
  }
  void TearDown() override {
    layout_.reset();
    WithTextRenderers::TearDown();
  }

  static void Picture(const std::string& name, int width, int height, std::vector<COLORREF> bands) {
    Dib dib(width, height);
    for (std::size_t i = 0; i < bands.size(); ++i) {
      const int top = static_cast<int>(i) * height / static_cast<int>(bands.size());
      dib.FillRect(0, top, width, height / static_cast<int>(bands.size()), bands[i]);
    }
    ASSERT_EQ(dib.WriteBMPFile(name.c_str()), 0);
  }

  // The page laid out for a view `width` wide and drawn whole.
  ::testing::AssertionResult DrawsAs(const std::string& page, long width, const std::string& golden) {
    help::CPageStream stream;
    const std::vector<std::uint8_t> bytes(page.begin(), page.end());
    stream.Assign(bytes);
    parser_ = std::make_unique<help::CHtmlParser>();
    parser_->Parse(&stream);
    layout_ = std::make_unique<CPageLayout>(nullptr, nullptr);
    layout_->Init(renderers_.get());
    layout_->Reset(width, 200);
    layout_->Layout(parser_->Elements());
    long height = 1;
    for (const help::CLayoutLine& line : layout_->Lines()) {
      height = std::max(height, line.Position().y + std::max(line.Height(), CPageLayout::kLineHeight));
    }
    const long drawnWidth = layout_->DocumentWidth();
    Dib picture(static_cast<int>(drawnWidth), static_cast<int>(height));
    picture.Clear(layout_->BackgroundColour());
    layout_->Draw(picture, RECT{0, 0, static_cast<LONG>(drawnWidth), static_cast<LONG>(height)}, help::HelpScroll{});
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < static_cast<int>(height); ++y) {
      for (int x = 0; x < static_cast<int>(drawnWidth); ++x) pixels.push_back(picture.GetPixel(x, y) & 0xFFFFFF);
    }
    return norv::test::matches_golden(pixels, static_cast<int>(drawnWidth), static_cast<int>(height),
                                      "help/tests/data/pages/" + golden + ".png");
  }

  std::unique_ptr<help::CHtmlParser> parser_;
  std::unique_ptr<CPageLayout> layout_;
};

TEST_F(HelpPagePictures, TheFixturePagesDrawAsTheirGoldens) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  struct Case {
    const char* golden;
    long width;
    std::string page;
  };
  const std::string body = "<BODY BGCOLOR=\"#E8E4D8\" TEXT=\"#202020\" LINK=\"#1040A0\">";
  const Case cases[] = {
      {"beside", 300,
       body + "<P>Above the picture.</P><IMG SRC=\"bands.bmp\" WIDTH=\"120\" HEIGHT=\"60\">"
              "<P>These words flow on the right of the picture and come back to the margin below it once "
              "the picture ends.</P>"},
      {"link_and_rule", 300,
       body + "<A HREF=\"other.htm\"><IMG SRC=\"small.bmp\" WIDTH=\"40\" HEIGHT=\"30\"></A><P>Linked picture</P>"
              "<HR><P>Below the rule</P>"},
      {"clear", 300,
       body + "<IMG SRC=\"small.bmp\" WIDTH=\"40\" HEIGHT=\"30\"><P>Beside</P><BR CLEAR=\"ALL\"><P>Below, "
              "at the margin</P>"},
      {"widened", 120, body + "<P>A word too long: Picturesandsoundsandfadesinarow fits nowhere</P>"},
  };
  for (const Case& c : cases) EXPECT_TRUE(DrawsAs(c.page, c.width, c.golden)) << c.golden;
}

}  // namespace
