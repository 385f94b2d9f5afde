// The installer's window on the headless desktop: the panel and its controls made by the
// registered "ctlkit2" server and laid out by the built "Setup.pnl", and the pages' buttons
// pressed with real clicks by their texts through a full install.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "norv/desktop_test.h"
#include "norv/file_fault_test.h"
#include "norv/test_support.h"
#include "norv/utf16.h"
#include "setup/installer_window.h"
#include "setup/system_setup.h"
#include "support/installer_medium.h"
#include "support/windows_path.h"
#include "win/com.h"
#include "win/file.h"
#include "win/module.h"
#include "win/storage.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

namespace fs = std::filesystem;
using setup::InstallerStage;
using setup::test::WindowsPath;

// Clicks the centre of the shown control with `text` and takes the click's own messages only:
// what the click sets going (the copy thread's reports) stays queued, for a loop that looks at
// the installer after each of them. False when no control shows the text.
bool Click(setup::InstallerWindow& window, const std::string& text) {
  for (const setup::PressableControl& control : window.Pressables()) {
    if (control.text != text) continue;
    const int x = (control.screen.left + control.screen.right) / 2, y = (control.screen.top + control.screen.bottom) / 2;
    norv::desktop::click(x, y);
    MSG message;
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) DispatchMessageA(&message);
    return true;
  }
  return false;
}

// Clicks the control with `text` and runs until nothing is left to do.
bool Press(setup::InstallerWindow& window, const std::string& text) {
  if (!Click(window, text)) return false;
  norv::desktop::run_until_idle();
  return true;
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
// controls lie nothing is drawn, nothing is drawn outside the shown controls (a text that runs
// out of its control runs over others or out of the window), and nothing of an earlier page is
// left.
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
  long outside = 0;
  POINT first_outside{-1, -1};
  for (int y = frame.top; y < frame.bottom; ++y)
    for (int x = frame.left; x < frame.right; ++x) {
      const RECT pixel{x, y, x + 1, y + 1};
      if (InkIn(image, frame, pixel) == 0) continue;
      const bool inside = std::any_of(controls.begin(), controls.end(), [&](const setup::PressableControl& control) {
        return control.shown && Overlap(control.screen, pixel);
      });
      if (inside) continue;
      if (outside++ == 0) first_outside = {x - frame.left, y - frame.top};
    }
  EXPECT_EQ(outside, 0) << "pixels drawn outside the shown controls, the first at " << first_outside.x << ","
                        << first_outside.y;
  // Nothing stale: the window shows what a full redraw of it and its controls shows.
  RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  norv::desktop::run_until_idle();
  const norv::desktop::Image redrawn = norv::desktop::capture_window(window.hwnd());
  ASSERT_EQ(redrawn.pixels.size(), image.pixels.size());
  long stale = 0;
  for (std::size_t i = 0; i < image.pixels.size(); ++i) stale += image.pixels[i] != redrawn.pixels[i];
  EXPECT_EQ(stale, 0) << "pixels the page change left stale";
}

// A 24-bit BMP file of one colour.
std::string SolidBitmap(int width, int height, std::uint32_t rgb) {
  const int row = (width * 3 + 3) & ~3;
  const std::uint32_t size = 54 + std::uint32_t(row * height);
  std::string bytes(size, '\0');
  auto put = [&](std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + std::size_t(i)] = char((value >> (8 * i)) & 0xFF);
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  put(2, size, 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, std::uint32_t(width), 4);
  put(22, std::uint32_t(height), 4);
  put(26, 1, 2);
  put(28, 24, 2);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) put(54 + std::size_t(y * row + x * 3), rgb, 3);  // blue, green, red
  return bytes;
}

// The pixels of a screen rectangle of the window's picture.
std::vector<std::uint32_t> PixelsIn(const norv::desktop::Image& image, const RECT& frame, const RECT& screen) {
  std::vector<std::uint32_t> pixels;
  for (int y = screen.top; y < screen.bottom; ++y)
    for (int x = screen.left; x < screen.right; ++x) pixels.push_back(image.at(x - frame.left, y - frame.top));
  return pixels;
}

// While the copy runs: the billboard shows the medium's picture, and a light that is on looks
// otherwise than one that is off.
void ExpectCopyDrawn(setup::InstallerWindow& window, std::uint32_t billboard_colour) {
  // Painted now, without the messages that would carry the copy on to its end.
  RedrawWindow(window.hwnd(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
  const norv::desktop::Image image = norv::desktop::capture_window(window.hwnd());
  RECT frame{};
  GetWindowRect(window.hwnd(), &frame);
  const auto controls = window.Controls();
  const auto billboard = std::find_if(controls.begin(), controls.end(), [](const setup::PressableControl& control) {
    return control.text == "custom imagery for billboard placed here";
  });
  ASSERT_NE(billboard, controls.end());
  ASSERT_TRUE(billboard->shown);
  const auto pixels = PixelsIn(image, frame, billboard->screen);
  const long coloured = std::count(pixels.begin(), pixels.end(), billboard_colour);
  // The picture stands 15 pixels inside the billboard's place on each side.
  EXPECT_GT(coloured, long(pixels.size()) * 3 / 4) << "of " << pixels.size();

  const int lights = window.app().screen().status.lights;
  ASSERT_GE(lights, 1);
  ASSERT_LT(lights, 12) << "the first picture comes with the first file, before the last light";
  std::vector<RECT> shown_lights;
  for (const setup::PressableControl& control : controls)
    if (control.button && control.shown && control.text.empty()) shown_lights.push_back(control.screen);
  ASSERT_EQ(shown_lights.size(), 12u);
  EXPECT_NE(PixelsIn(image, frame, shown_lights.front()), PixelsIn(image, frame, shown_lights.back()));
}

class InstallerWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    CoInitialize(nullptr);
    for (const char* server : {"ctlkit2.so", "pixvert2.so"})
      ASSERT_EQ(setup::RegisterServer(WindowsPath(norv::test::bin_dir() / server)), S_OK) << server;
    drive_ = norv::test::fresh_dir("drive-e");
    setenv("NORV_DRIVE_E", drive_.c_str(), 1);
    medium_ = norv::test::fresh_dir("medium");
    std::string error;
    ASSERT_TRUE(setup::test::MakeMedium(medium_, error)) << error;
    fs::copy_file(SETUP_PANEL_FILE, medium_ / "Setup.pnl");
    norv::test::write_file(medium_ / "billboard.bmp", SolidBitmap(348, 287, kBillboardColour));
    // Thirteen billboards, as many as a media build above 300 shows.
    std::vector<std::string> make = {(norv::test::bin_dir() / "trnmake").string(), "billboards",
                                     (medium_ / "Zoraviv").string()};
    make.insert(make.end(), 13, (medium_ / "billboard.bmp").string());
    std::string output;
    ASSERT_EQ(norv::test::run_tool(make, &output), 0) << output;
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

  static constexpr std::uint32_t kBillboardColour = 0xC02040;
  fs::path drive_, medium_;
  char previous_[MAX_PATH] = {};
};

TEST_F(InstallerWindow, AFullInstallByClicksOnThePagesButtons) {
  // Another installer reads the same medium's billboards the whole time.
  IStorage* other_reader = nullptr;
  ASSERT_EQ(StgOpenStorage(norv::platform::utf16_from_utf8(WindowsPath(medium_ / "Zoraviv")).c_str(), nullptr,
                           STGM_READ | STGM_SHARE_DENY_WRITE, nullptr, 0, &other_reader),
            S_OK);
  const std::unique_ptr<IStorage, void (*)(IStorage*)> held(other_reader, [](IStorage* s) { s->Release(); });
  setup::SystemInstallerContext context("", 301);
  auto window = setup::InstallerWindow::Create(context, Start());
  ASSERT_TRUE(window);
  window->Show();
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
  // The click alone: running until idle could carry the copy past its billboards before the loop
  // below looks.
  ASSERT_TRUE(Click(*window, "Begin"));
  ASSERT_EQ(window->app().stage(), InstallerStage::copying);
  MSG message;
  bool copy_seen = false;
  while ((window->app().stage() == InstallerStage::copying || window->app().stage() == InstallerStage::post_install) &&
         GetMessageA(&message, nullptr, 0, 0) > 0) {
    DispatchMessageA(&message);
    if (!copy_seen && window->app().stage() == InstallerStage::copying && window->app().screen().billboard >= 0) {
      copy_seen = true;
      ExpectCopyDrawn(*window, kBillboardColour);
    }
  }
  EXPECT_TRUE(copy_seen);
  norv::desktop::run_until_idle();
  ASSERT_EQ(window->app().stage(), InstallerStage::finish);
  EXPECT_TRUE(GetFileAttributesA("E:\\Program Files\\Norv\\Fotrix\\Fotrix.exe") != INVALID_FILE_ATTRIBUTES);
  ExpectControlsDrawn(*window, "finish");
  const std::string finish = Texts(*window);
  ASSERT_TRUE(Press(*window, finish.find("[Exit]") != std::string::npos ? "Exit" : "Later")) << finish;
  EXPECT_FALSE(IsWindow(window->hwnd()));
}

// The portions page lists its three choices one under the other, each whole within the window;
// a full disk during the copy shows its explanation on a page of its own, with nothing of the
// billboard or an earlier page over it, and Ok goes on with the copy.
TEST_F(InstallerWindow, ThePortionsAndTheDiskFullPagesCanBeRead) {
  setup::SystemInstallerContext context("", 301);
  auto window = setup::InstallerWindow::Create(context, Start());
  ASSERT_TRUE(window);
  window->Show();
  norv::desktop::run_until_idle();
  ASSERT_TRUE(Press(*window, "Next"));
  ASSERT_TRUE(Press(*window, "Next"));
  ASSERT_EQ(window->app().stage(), InstallerStage::what_to_do);
  ExpectControlsDrawn(*window, "what to do");
  ASSERT_TRUE(Press(*window, "Install/Uninstall parts of Fotrix on drive E:\\"));
  ASSERT_TRUE(Press(*window, "Next"));
  ASSERT_EQ(window->app().stage(), InstallerStage::portions);
  ExpectControlsDrawn(*window, "portions");
  RECT client{};
  GetClientRect(window->hwnd(), &client);
  MapWindowPoints(window->hwnd(), nullptr, reinterpret_cast<POINT*>(&client), 2);
  std::vector<RECT> choices;
  for (const setup::PressableControl& control : window->Controls())
    if (control.shown && control.button && control.text.find(" MB)") != std::string::npos) {
      EXPECT_TRUE(control.screen.left >= client.left && control.screen.right <= client.right &&
                  control.screen.bottom <= client.bottom)
          << "\"" << control.text << "\" runs out of the window";
      for (const RECT& other : choices) EXPECT_FALSE(Overlap(other, control.screen)) << control.text;
      choices.push_back(control.screen);
    }
  EXPECT_EQ(choices.size(), 3u);

  ASSERT_TRUE(Press(*window, "Previous"));
  ASSERT_TRUE(Press(*window, "Full Install of Fotrix on drive E:\\"));
  // The second file written into the capture software's folder finds the disk full, once.
  norv::files::fail_nth_write(2, "E:\\Program Files\\Norv\\Fotrix");
  ASSERT_TRUE(Click(*window, "Begin"));
  ASSERT_EQ(window->app().stage(), InstallerStage::copying);
  MSG message;
  bool disk_full_seen = false;
  while ((window->app().stage() == InstallerStage::copying || window->app().stage() == InstallerStage::post_install ||
          window->app().stage() == InstallerStage::disk_full) &&
         GetMessageA(&message, nullptr, 0, 0) > 0) {
    DispatchMessageA(&message);
    if (window->app().stage() != InstallerStage::disk_full || disk_full_seen) continue;
    disk_full_seen = true;
    norv::desktop::run_until_idle();
    EXPECT_EQ(window->app().screen().billboard, -1) << "the billboard would cover the explanation";
    ExpectControlsDrawn(*window, "disk full");
    std::string shown;
    for (const setup::PressableControl& control : window->Controls())
      if (control.shown) shown += "[" + control.text + "]";
    EXPECT_NE(shown.find("[Error: Not enough disk space.  Please free up some space]"), std::string::npos) << shown;
    EXPECT_NE(shown.find("[and press OK or press Cancel to exit the install process.]"), std::string::npos) << shown;
    ASSERT_TRUE(Press(*window, "Ok"));
  }
  norv::files::clear_file_faults();
  EXPECT_TRUE(disk_full_seen);
  norv::desktop::run_until_idle();
  ASSERT_EQ(window->app().stage(), InstallerStage::finish);
  EXPECT_TRUE(GetFileAttributesA("E:\\Program Files\\Norv\\Fotrix\\Fotrix.hlp") != INVALID_FILE_ATTRIBUTES);
}

}  // namespace
