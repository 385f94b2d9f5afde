// The snapshot pad of the real control, with its own UI shown over the stand-in device: the
// panel's Pad button opens it, each finished picture is kept as a raw file and a snap file, a
// double click on a snap processes its raw frame again without keeping that picture twice, and
// the pad closes from its own Close button and when the UI hides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "control_snap_support.h"

namespace fotrix::test {
namespace {

namespace fs = std::filesystem;

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The install folder as the host sees it.
fs::path InstallFolder() {
  std::string folder = MachineText(kRootKey, "Path");
  folder = folder.substr(2);  // "C:"
  for (char& c : folder)
    if (c == '\\') c = '/';
  return folder;
}

// The build's panel files (the control's and the pad's) in the install folder, and the servers
// the panels and the pad's strip are made of.
void InstallPanels() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const fs::path folder = InstallFolder();
  const fs::path bin = norv::test::bin_dir();
  fs::copy_file(bin / "Panels" / "Fotrix.pnl", folder / "Panels" / "Fotrix.pnl", fs::copy_options::overwrite_existing);
  fs::create_directories(folder / "panels" / "other");
  fs::copy_file(bin / "panels" / "other" / "SPFotrix.pnl", folder / "panels" / "other" / "SPFotrix.pnl",
                fs::copy_options::overwrite_existing);
  for (const char* server : {"ctlkit2.so", "binsrv2.so", "../tests/rvx_test_look.so"})
    ASSERT_EQ(norv::test::run_tool({(bin / "regsvr32").string(), "/s", (bin / server).string()}), 0) << server;
}

class ControlPad : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    InstallPanels();
    fs::remove_all(InstallFolder() / "snappad");
    // In place: the pad's Close reaches the control through the control's window.
    CreateActive();
    // Pictures stay off the full screen, which would cover the pad.
    ASSERT_EQ(site_.put("AutoShow", false), S_OK);
    ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
    norv::desktop::run_until_idle();
  }

  static HWND Frame() { return FindWindowA("FotrixUI", nullptr); }
  static HWND Pad() { return FindWindowA("BkgSPWndClass", "SnapPad"); }
  static HWND Strip() { return Pad() != nullptr ? FindWindowExA(Pad(), nullptr, "SnapPad", nullptr) : nullptr; }
  // A click at a point of a top-level window (from its top-left corner).
  static void ClickIn(HWND window, int x, int y, bool twice = false) {
    RECT rect{};
    GetWindowRect(window, &rect);
    norv::desktop::click(rect.left + x, rect.top + y);
    if (twice) norv::desktop::click(rect.left + x, rect.top + y);
    norv::desktop::run_until_idle();
  }
  void OpenPad() {
    ClickIn(Frame(), 166 + 32, 30 + 10);  // the panel's Pad button
    ASSERT_NE(Pad(), nullptr);
  }
  // A snap as the user takes it: the button, the raw frame acquired, the picture processed.
  void TakeSnap() {
    ASSERT_TRUE(site_.call("Snap").as_bool());
    device_->Sink()->DataAvailable();
    DeliverPicture();
    norv::desktop::run_until_idle();
  }
  static std::vector<std::string> PadFiles() {
    std::vector<std::string> names;
    const fs::path folder = InstallFolder() / "snappad";
    if (!fs::is_directory(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
};

TEST_F(ControlPad, ThePanelOpensThePadThatKeepsSnapsAndReprocessesOneWithoutKeepingItTwice) {
  OpenPad();
  EXPECT_TRUE(IsWindowVisible(Pad()));
  ASSERT_NE(Strip(), nullptr);
  // The button again leaves the one pad open.
  ClickIn(Frame(), 166 + 32, 30 + 10);
  EXPECT_EQ(FindWindowExA(nullptr, Pad(), "BkgSPWndClass", "SnapPad"), nullptr);

  TakeSnap();
  EXPECT_EQ(PadFiles(), (std::vector<std::string>{"S0000.fud", "S00000000.spd"}));
  TakeSnap();
  EXPECT_EQ(PadFiles(), (std::vector<std::string>{"S0000.fud", "S00000000.spd", "S0001.fud", "S00010000.spd"}));

  // A double click on the first snap gives its raw frame to the device and processes it; the
  // picture that comes back is not kept again.
  device_->ClearCalls();
  // The picture viewer may have come up over the pad with the last picture.
  SetWindowPos(Pad(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  ClickIn(Strip(), 64, 48, true);
  EXPECT_EQ(Count("SetRawData 40"), 1u);
  EXPECT_GE(Count("Process"), 1u);
  DeliverPicture();
  norv::desktop::run_until_idle();
  EXPECT_EQ(PadFiles().size(), 4u);
  // The next snap is kept again.
  TakeSnap();
  EXPECT_EQ(PadFiles().size(), 6u);
}

TEST_F(ControlPad, ThePadClosesFromItsCloseButtonAndWhenTheUIHides) {
  const struct {
    const char* how;
    std::function<void()> close;
  } ways[] = {
      {"its Close button", [] { ClickIn(Pad(), 556 + 30, 8 + 10); }},
      {"the UI hidden", [this] { site_.call("ShowUI", {Value(false)}); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.how);
    ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
    norv::desktop::run_until_idle();
    OpenPad();
    way.close();
    norv::desktop::run_until_idle();
    EXPECT_EQ(Pad(), nullptr);
    // The control's window stays.
    EXPECT_TRUE(IsWindow(site_.control_window()));
  }
  // Closed, the pad keeps nothing of the next snap.
  ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
  TakeSnap();
  EXPECT_TRUE(PadFiles().empty());
}

// The pad's window classes go with the pad: a pad opened after its control's library was let go
// and loaded again must not find classes whose procedures were in the old one.
TEST_F(ControlPad, APadOpensAgainUnderTheControlsLibraryLoadedAnew) {
  OpenPad();
  site_.close();
  EXPECT_EQ(Pad(), nullptr);
  CoUninitialize();
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  CreateActive();
  ASSERT_EQ(site_.put("AutoShow", false), S_OK);
  ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
  norv::desktop::run_until_idle();
  OpenPad();
  TakeSnap();
  EXPECT_EQ(PadFiles(), (std::vector<std::string>{"S0000.fud", "S00000000.spd"}));
}

}  // namespace
}  // namespace fotrix::test
