// Pictures and bevel images of help pages: a picture used twice is loaded once whatever the
// case of its name, a picture that cannot be loaded gives none, nothing stays once no layout
// holds it, and bevels take their picture at the frame's margin without one frame's picture
// showing in another's.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/dib.h"
#include "layout/picture_cache.h"
#include "norv/test_support.h"
#include "text_renderers.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"

namespace {

using help::BevelCache;
using help::HelpPictureCache;

class HelpPictures : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                    (norv::test::bin_dir() / "pixvert2.so").string()}),
              0);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    folder_ = norv::test::fresh_dir("pictures");
    ASSERT_TRUE(SetCurrentDirectoryA(folder_.string().c_str()));
  }
  void TearDown() override { CoUninitialize(); }

  // A BMP of `width` x `height` in one colour, in the current folder.
  void Picture(const std::string& name, int width, int height, COLORREF colour) {
    Dib dib(width, height);
    dib.Clear(colour);
    ASSERT_EQ(dib.WriteBMPFile((folder_ / name).string().c_str()), 0);
  }

  std::filesystem::path folder_;
};

TEST_F(HelpPictures, APictureIsLoadedOnceAndGoesWithItsLastHolder) {
  Picture("shared.bmp", 20, 10, 0x0000FF);
  {
    const auto first = HelpPictureCache::Instance().Get("shared.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->dib->GetWidth(), 20);
    const auto again = HelpPictureCache::Instance().Get("SHARED.BMP");
    EXPECT_EQ(again, first);
    EXPECT_EQ(HelpPictureCache::Instance().Count(), 1u);
    EXPECT_EQ(HelpPictureCache::Instance().Get("missing.bmp"), nullptr);
    EXPECT_EQ(HelpPictureCache::Instance().Get(""), nullptr);
  }
  EXPECT_EQ(HelpPictureCache::Instance().Count(), 0u);
  // Changed on disk since: a new layout loads it afresh.
  Picture("shared.bmp", 30, 10, 0x00FF00);
  const auto later = HelpPictureCache::Instance().Get("shared.bmp");
  ASSERT_NE(later, nullptr);
  EXPECT_EQ(later->dib->GetWidth(), 30);
}

TEST_F(HelpPictures, ALinkedPictureSitsInsideItsBevelAtTheMargin) {
  Picture("link.bmp", 100, 50, 0x00FF00);
  const auto picture = HelpPictureCache::Instance().Get("link.bmp");
  ASSERT_NE(picture, nullptr);
  const auto bevel = BevelCache::Instance().Get(106, 56, 0x808080, 0xADFF2F, picture, 3, 3);
  ASSERT_NE(bevel, nullptr);
  EXPECT_EQ(bevel->GetWidth(), 106);
  EXPECT_EQ(bevel->Rows(), 56);
  EXPECT_EQ(bevel->GetPixel(2, 2) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(bevel->GetPixel(3, 3) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(bevel->GetPixel(102, 52) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(bevel->GetPixel(103, 53) & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(BevelCache::Instance().Get(0, 56, 0, 0, nullptr, 0, 0), nullptr);
}

TEST_F(HelpPictures, FramesOfOneSizeKeepTheirOwnPictures) {
  Picture("red.bmp", 16, 16, 0x0000FF);
  Picture("blue.bmp", 16, 16, 0xFF0000);
  const auto red = BevelCache::Instance().Get(16, 16, 0, 0, HelpPictureCache::Instance().Get("red.bmp"), 0, 0);
  const auto blue = BevelCache::Instance().Get(16, 16, 0, 0, HelpPictureCache::Instance().Get("blue.bmp"), 0, 0);
  ASSERT_NE(red, nullptr);
  ASSERT_NE(blue, nullptr);
  EXPECT_NE(red, blue);
  EXPECT_NE(red->GetPixel(8, 8), blue->GetPixel(8, 8));
  // Bare bevels of one size and colours are one image.
  EXPECT_EQ(BevelCache::Instance().Get(64, 48, 1, 1, nullptr, 0, 0),
            BevelCache::Instance().Get(64, 48, 1, 1, nullptr, 0, 0));
}

TEST_F(HelpPictures, TheRenderEngineLightsTheBevelsBorderAndLeavesItsInside) {
  help::test::RegisterUiLibrary();
  help::HelpBevelStyle style;
  ASSERT_EQ(style.Make(), S_OK);
  ASSERT_TRUE(style.Lit());
  const auto plain = BevelCache::Instance().Get(64, 48, 0x808080, 0x808080, nullptr, 0, 0);
  const auto picon = BevelCache::Instance().Get(64, 48, 0x808080, 0x808080, nullptr, 0, 0, &style);
  ASSERT_NE(picon, nullptr);
  EXPECT_NE(picon, plain) << "a lit bevel is not the plain one";
  EXPECT_EQ(picon->GetPixel(32, 24) & 0xFFFFFF, 0x808080u) << "the inside keeps the fill";
  // Lit from the upper left: that edge is brighter than the lower right one.
  auto brightness = [&](int x, int y) {
    const DWORD pixel = picon->GetPixel(x, y);
    return (pixel & 0xFF) + ((pixel >> 8) & 0xFF) + ((pixel >> 16) & 0xFF);
  };
  EXPECT_GT(brightness(1, 24), brightness(62, 24));
  EXPECT_NE(brightness(1, 24), brightness(32, 24));

  // A linked picture: its border lit in the link colour, the picture untouched inside it.
  Picture("lit.bmp", 100, 50, 0x00FF00);
  const auto link = BevelCache::Instance().Get(106, 56, 0x808080, 0xADFF2F,
                                               HelpPictureCache::Instance().Get("lit.bmp"), 3, 3, &style);
  ASSERT_NE(link, nullptr);
  const DWORD border = link->GetPixel(1, 28);
  EXPECT_GT((border >> 8) & 0xFF, border & 0xFF) << "the link colour's green shows in the border";
  EXPECT_EQ(link->GetPixel(50, 28) & 0xFFFFFF, 0x00FF00u);
}

}  // namespace
