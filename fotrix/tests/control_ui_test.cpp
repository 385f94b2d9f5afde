// The control's own UI as a container sees it: ShowUI opens the frame and reports it, hiding
// reports the close once, and a close the user asks for goes to the container first, by Alt+F4,
// by Quit and by the mini page's Close alike.
#include <gtest/gtest.h>

#include <filesystem>

#include "fotrix/fotrix_ids.h"
#include "fotrix_test_support.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "olecontrol/control_site.h"
#include "server/fotrix_dispids.h"
#include "win/com.h"
#include "win/registry.h"
#include "win/user_constants.h"

namespace fotrix::test {
namespace {

namespace desktop = norv::desktop;

// Once per process: an install folder with the build's panel file and resource library, and the
// servers the UI needs registered.
void InstallWithPanels() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const std::filesystem::path folder = norv::test::fresh_dir("install");
  std::filesystem::create_directory_symlink(norv::test::bin_dir() / "Dll", folder / "Dll");
  std::filesystem::create_directory(folder / "Panels");
  std::filesystem::copy_file(norv::test::bin_dir() / "Panels" / "Fotrix.pnl", folder / "Panels" / "Fotrix.pnl");
  std::string path = "C:" + folder.string();
  for (char& c : path)
    if (c == '/') c = '\\';
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\FotrixVideoSnapshot", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExA(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(path.c_str()), DWORD(path.size() + 1));
  RegCloseKey(key);
  const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
  for (const char* server : {"pixvert2.so", "ctlkit2.so", "fotrix.so"})
    ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / server).string()}), 0) << server;
}

class ControlUi : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    InstallWithPanels();
    ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
    ASSERT_EQ(site_.init_new(), S_OK);
    site_.events().clear();
  }
  void TearDown() override {
    site_.close();
    CoUninitialize();
  }

  bool ShowUI(bool show) { return site_.call("ShowUI", {Value(show)}).as_bool(); }
  HWND Frame() { return FindWindowA("FotrixUI", nullptr); }
  // A click at a point of the frame's panel (the panel covers the frame from its top-left corner).
  void ClickInFrame(int x, int y) {
    RECT frame{};
    GetWindowRect(Frame(), &frame);
    desktop::click(frame.left + x, frame.top + y);
    desktop::run_until_idle();
  }

  ControlSite site_;
};

TEST_F(ControlUi, ShowingOpensTheFrameAndHidingReportsTheCloseOnce) {
  ASSERT_TRUE(ShowUI(true));
  ASSERT_NE(Frame(), nullptr);
  EXPECT_TRUE(IsWindowVisible(Frame()));
  EXPECT_EQ(site_.events().ids(), std::vector<DISPID>{kEventUIOpened});
  EXPECT_TRUE(ShowUI(false));
  EXPECT_FALSE(IsWindowVisible(Frame()));
  EXPECT_TRUE(ShowUI(false));
  EXPECT_EQ(site_.events().ids(), (std::vector<DISPID>{kEventUIOpened, kEventUIClose}));
  // The hidden frame shows again and says so.
  EXPECT_TRUE(ShowUI(true));
  EXPECT_TRUE(IsWindowVisible(Frame()));
  EXPECT_EQ(site_.events().ids(), (std::vector<DISPID>{kEventUIOpened, kEventUIClose, kEventUIOpened}));
}

TEST_F(ControlUi, TheContainerMayRefuseACloseAndEveryWayToCloseAsksIt) {
  ASSERT_TRUE(ShowUI(true));
  site_.events().clear();
  site_.events().answer_boolean_ref(true);
  PostMessageA(Frame(), WM_CLOSE, 0, 0);
  desktop::run_until_idle();
  EXPECT_EQ(site_.events().ids(), std::vector<DISPID>{kEventRequestCloseUI});
  EXPECT_TRUE(IsWindowVisible(Frame()));

  site_.events().answer_boolean_ref(false);
  const std::vector<DISPID> closed = {kEventRequestCloseUI, kEventUIClose};
  struct Way {
    const char* name;
    std::function<void()> close;
  };
  const Way ways[] = {
      {"Alt+F4",
       [&] {
         SetForegroundWindow(Frame());
         desktop::key_down(VK_MENU);
         desktop::key_press(VK_F4);
         desktop::key_up(VK_MENU);
         desktop::run_until_idle();
       }},
      {"Quit", [&] { ClickInFrame(596 + 13, 8 + 10); }},
      {"Close",
       [&] {
         ClickInFrame(568 + 13, 8 + 10);  // Restore shows the mini page, with Close below Quit
         site_.events().clear();
         ClickInFrame(596 + 13, 30 + 10);
       }},
  };
  for (const Way& way : ways) {
    ASSERT_TRUE(ShowUI(true));
    desktop::run_until_idle();
    site_.events().clear();
    way.close();
    EXPECT_EQ(site_.events().ids(), closed) << way.name;
    EXPECT_FALSE(IsWindowVisible(Frame())) << way.name;
  }
}

}  // namespace
}  // namespace fotrix::test
