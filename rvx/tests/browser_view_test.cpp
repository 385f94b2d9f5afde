// What the browser's window shows, against reviewed golden pictures: a folder's tiles with the
// selected one highlighted, and the context menu open over them.
#include <gtest/gtest.h>

#include "tests/support/browser_fixture.h"

namespace {

using rvx::test::BrowserFixture;

class BrowserView : public BrowserFixture {
 protected:
  // A folder whose items keep their class pictures: no file holds a picture to make a picon of.
  void SetUp() override {
    BrowserFixture::SetUp();
    folder("bin/Holiday");
    file("bin/beach.jpg", "not a picture");
    file("bin/waves.wav", "not a sound");
    file("bin/readme.txt", "text");
    open("D:\\bin");
    // The picon pass, once more on this thread, so that every item has had its turn.
    ASSERT_EQ(browser_->ScanFolder(BIN_SCAN_PICONS), S_OK);
  }

  ::testing::AssertionResult matches(const char* golden) {
    browser_->Update();
    const norv::desktop::Image image = norv::desktop::capture_window(window_);
    return norv::test::matches_golden(image.pixels, image.width, image.height, golden);
  }
};

TEST_F(BrowserView, TheSelectedTileIsHighlighted) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const POINT beach = centre("beach.jpg");
  browser_->HandleMessage(beach.x, beach.y, BIN_EVENT_LEFT);
  browser_->HandleMessage(beach.x, beach.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  EXPECT_TRUE(matches("rvx/tests/data/browser/highlight.png"));
}

TEST_F(BrowserView, TheContextMenuOpensAtThePointer) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const POINT waves = centre("waves.wav");
  browser_->HandleMessage(waves.x, waves.y, BIN_EVENT_RIGHT);
  browser_->HandleMessage(waves.x, waves.y, BIN_EVENT_RIGHT | BIN_EVENT_UP);
  // Near the right edge the menu opens to the pointer's left. Hovering "Delete" (the third
  // entry, 32 to 47 pixels down) shows it in the hover font.
  const LONG left = waves.x + 120 > kWidth ? waves.x - 120 : waves.x;
  browser_->HandleMessage(left + 20, waves.y + 38, 0);
  EXPECT_TRUE(matches("rvx/tests/data/browser/menu.png"));
}

}  // namespace
