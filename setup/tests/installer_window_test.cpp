// The installer's window on the headless desktop: the panel and its controls made by the
// registered "ctlkit2" server and laid out by the built "Setup.pnl", and the pages' buttons
// pressed with real clicks by their texts through a full install.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "setup/installer_window.h"
#include "setup/system_setup.h"
#include "support/installer_medium.h"
#include "support/windows_path.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace fs = std::filesystem;
using setup::InstallerStage;
using setup::test::WindowsPath;

// Clicks the centre of the shown control with `text`; false when none shows it.
bool Press(setup::InstallerWindow& window, const std::string& text) {
  for (const setup::PressableControl& control : window.Pressables()) {
    if (control.text != text) continue;
    const int x = (control.screen.left + control.screen.right) / 2, y = (control.screen.top + control.screen.bottom) / 2;
    norv::desktop::click(x, y);
    norv::desktop::run_until_idle();
    return true;
  }
  return false;
}

std::string Texts(setup::InstallerWindow& window) {
  std::string texts;
  for (const setup::PressableControl& control : window.Pressables()) texts += "[" + control.text + "]";
  return texts;
}

// Pixels of colour in a screen rectangle of the window's picture: the panel's face is grey, while
// the looks draw texts, buttons, lights and billboards in colour.
int InkIn(const norv::desktop::Image& image, const RECT& frame, const RECT& screen) {
  int ink = 0;
  for (int y = std::max(screen.top, frame.top); y < std::min(screen.bottom, frame.bottom); ++y)
    for (int x = std::max(screen.left, frame.left); x < std::min(screen.right, frame.right); ++x) {
      const std::uint32_t pixel = image.at(x - frame.left, y - frame.top);
      const int r = int(pixel >> 16) & 0xFF, g = int(pixel >> 8) & 0xFF, b = int(pixel) & 0xFF;
      ink += std::max({r, g, b}) - std::min({r, g, b}) >= 64;
    }
  return ink;
}

bool Overlap(const RECT& a, const RECT& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// Every control the page shows with a text draws something where it lies, where only hidden
// controls lie nothing is drawn, and nothing of an earlier page is left.
void ExpectControlsDrawn(setup::InstallerWindow& window, const std::string& page) {
  SCOPED_TRACE(page);
  norv::desktop::run_until_idle();
  const norv::desktop::Image image = norv::desktop::capture_window(window.hwnd());
  RECT frame{};
  GetWindowRect(window.hwnd(), &frame);
  const auto controls = window.Controls();
  int drawn = 0;
  for (const setup::PressableControl& control : controls) {
    const int ink = InkIn(image, frame, control.screen);
    if (control.shown && !control.text.empty()) {
      EXPECT_GT(ink, 0) << "\"" << control.text << "\" is not drawn";
      ++drawn;
      continue;
    }
    if (control.shown) continue;
    const bool covered = std::any_of(controls.begin(), controls.end(), [&](const setup::PressableControl& other) {
      return other.shown && Overlap(other.screen, control.screen);
    });
    if (!covered) {
      EXPECT_EQ(ink, 0) << "hidden \"" << control.text << "\" is drawn";
    }
  }
  EXPECT_GT(drawn, 2);
  // Nothing stale: the window shows what a full redraw of it and its controls shows.
  RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  norv::desktop::run_until_idle();
  const norv::desktop::Image redrawn = norv::desktop::capture_window(window.hwnd());
  ASSERT_EQ(redrawn.pixels.size(), image.pixels.size());
  long stale = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) stale += image.pixels[i] != redrawn.pixels[i];
  EXPECT_EQ(stale, 0) << "pixels the page change left stale";
}

class InstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    for (const char* server : {"ctlkit2.so", "pixvert2.so"})
      ASSERT_EQ(setup::RegisterServer(WindowsPath(fs::path(NORV_BIN_DIR) / server)), S_OK) << server;
    drive_ = norv::test::fresh_dir("drive-e");
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
    medium_ = norv::test::fresh_dir("medium");
    std::string error;
    ASSERT_TRUE(setup::test::MakeMedium(medium_, error)) << error;
    fs::copy_file(SETUP_PANEL_FILE, medium_ / "Setup.pnl");
    GetCurrentDirectoryA(sizeof previous_, previous_);
    SetCurrentDirectoryA(WindowsPath(medium_).c_str());
    ASSERT_TRUE(setup::InstallerWindow::RegisterWindowClass(GetModuleHandleA(nullptr)));
  }
  void TearDown() override {
    SetCurrentDirectoryA(previous_);
    unsetenv("NORV_DRIVE_E");
    CoUninitialize();
  }

  setup::InstallerStart Start() {
    setup::InstallerStart start;
    start.medium_folder = WindowsPath(medium_);
    start.work_folder = start.medium_folder;
    start.media_build = 301;
    start.drives = {{"C:\\", 900, DRIVE_FIXED, true}, {"E:\\", 5000, DRIVE_FIXED, false}};
    return start;
  }

  fs::path drive_, medium_;
  char previous_[MAX_PATH] = {};
};

TEST_F(InstallerWindow, AFullInstallByClicksOnThePagesButtons) {
  setup::SystemInstallerContext context("", 301);
  auto window = setup::InstallerWindow::Create(context, Start());
  ASSERT_TRUE(window);
  norv::desktop::run_until_idle();
  RECT frame{};
  GetWindowRect(window->hwnd(), &frame);
  EXPECT_EQ(frame.right - frame.left, setup::kInstallerWindowWidth);
  EXPECT_EQ(frame.bottom - frame.top, setup::kInstallerWindowHeight);
  char title[64] = {};
  GetWindowTextA(window->hwnd(), title, sizeof title);
  EXPECT_STREQ(title, "Fotrix Video Snapshot Setup");

  EXPECT_EQ(Texts(*window), "[Cancel][Next][X][_]");
  ExpectControlsDrawn(*window, "welcome");
  // Tab and Enter move the focus round the page's buttons, Shift backwards.
  const struct {
    int key;
    bool shift;
    const char* focused;
  } keys[] = {{VK_TAB, false, "Cancel"}, {VK_RETURN, false, "Next"}, {VK_TAB, false, "Cancel"},
              {VK_TAB, true, "Next"}, {VK_TAB, true, "Cancel"}};
  SetFocus(window->hwnd());
  for (const auto& key : keys) {
    if (key.shift) norv::desktop::key_down(VK_SHIFT);
    norv::desktop::key_press(key.key);
    if (key.shift) norv::desktop::key_up(VK_SHIFT);
    norv::desktop::run_until_idle();
    EXPECT_EQ(window->FocusedText(), key.focused);
  }
  ASSERT_TRUE(Press(*window, "Next"));
  ASSERT_EQ(window->app().stage(), InstallerStage::drive);
  EXPECT_EQ(Texts(*window), "[Cancel][Previous][Next][X][_][E:\\]");
  ExpectControlsDrawn(*window, "drive");
  ASSERT_TRUE(Press(*window, "Next"));
  ASSERT_EQ(window->app().stage(), InstallerStage::what_to_do);
  ExpectControlsDrawn(*window, "what to do");
  ASSERT_TRUE(Press(*window, "Begin"));
  MSG message;
  while ((window->app().stage() == InstallerStage::copying || window->app().stage() == InstallerStage::post_install) &&
         GetMessageA(&message, nullptr, 0, 0) > 0)
    DispatchMessageA(&message);
  norv::desktop::run_until_idle();
  ASSERT_EQ(window->app().stage(), InstallerStage::finish);
  EXPECT_TRUE(GetFileAttributesA("E:\\Program Files\\Norv\\Fotrix\\Fotrix.exe") != INVALID_FILE_ATTRIBUTES);
  ExpectControlsDrawn(*window, "finish");
  const std::string finish = Texts(*window);
  ASSERT_TRUE(Press(*window, finish.find("[Exit]") != std::string::npos ? "Exit" : "Later")) << finish;
  EXPECT_FALSE(IsWindow(window->hwnd()));
}

}  // namespace
