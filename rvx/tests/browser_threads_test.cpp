// The picon pass against the host's thread: a folder of 2,000 files (some of them real pictures
// whose picons are made) scanned while the host selects, scrolls, goes back and forth and starts
// new scans; run under ThreadSanitizer as well. Every listing must come out whole.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/browser_fixture.h"

namespace {

using rvx::test::BrowserFixture;

// A small 24-bit bottom-up bitmap file of one colour.
std::string BitmapFile(int width, int height, std::uint8_t shade) {
  const int rowBytes = (width * 3 + 3) / 4 * 4;
  std::string bytes(54 + std::size_t(rowBytes) * height, '\0');
  const auto put = [&](std::size_t at, std::uint32_t value, int size) { std::memcpy(&bytes[at], &value, size); };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, std::uint32_t(bytes.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (std::size_t i = 54; i < bytes.size(); ++i) bytes[i] = char(shade + i % 7);
  return bytes;
}

class BrowserThreads : public BrowserFixture {};

TEST_F(BrowserThreads, TheHostWorksTheViewWhileThePiconPassRuns) {
  constexpr int kFiles = 2000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "big/f%04d.%s", i, i % 50 == 0 ? "bmp" : (i % 3 == 0 ? "txt" : "jpg"));
    file(name, i % 50 == 0 ? BitmapFile(40, 30, std::uint8_t(i)) : "not a picture");
  }
  folder("big/sub");
  file("small/a.bmp", BitmapFile(20, 20, 9));

  ASSERT_EQ(browser_->SetFolder("D:\\big"), S_OK);
  ASSERT_EQ(browser_->StartScan(), S_OK);
  for (int round = 0; round < 4; ++round) {
    for (int click = 0; click < 6; ++click) {
      const LONG x = 10 + 68 * (click % 4), y = 10 + 52 * (click % 3);
      browser_->HandleMessage(x, y, BIN_EVENT_LEFT);
      browser_->HandleMessage(x + 3, y + 2, 0);
      browser_->HandleMessage(x + 3, y + 2, BIN_EVENT_LEFT | BIN_EVENT_UP);
      browser_->HandleMessage(x, y, BIN_EVENT_TICK);
      browser_->ScrollTo(0, -40 * click);
    }
    BinBrowserState state{};
    ASSERT_EQ(browser_->GetState(&state), S_OK);
    EXPECT_EQ(state.itemCount, kFiles + 1) << "round " << round;
    // Away and back, each time a new listing while the last pass may still run.
    ASSERT_EQ(browser_->SetFolder("D:\\small"), S_OK);
    ASSERT_EQ(browser_->StartScan(), S_OK);
    EXPECT_EQ(names(), std::vector<std::string>{"a.bmp"});
    ASSERT_EQ(browser_->Back(), BIN_S_FIRST_ENTRY);
    ASSERT_EQ(browser_->StartScan(), S_OK);
    ASSERT_EQ(browser_->Forward(), BIN_S_LAST_ENTRY);
    ASSERT_EQ(browser_->Back(), BIN_S_FIRST_ENTRY);
    ASSERT_EQ(browser_->StartScan(), S_OK);
  }
  // The picon pass once more on this thread while the thread's own pass runs: both come to an end.
  ASSERT_EQ(browser_->ReloadPicons(), S_OK);
  EXPECT_EQ(names().size(), std::size_t(kFiles) + 1);
  // Destruction (in TearDown) stops the pass and joins the threads.
}

}  // namespace
