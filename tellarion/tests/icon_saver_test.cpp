// The icon saver against a fake desktop: a "Program Manager" window with a shell view and a list
// view whose items answer the list view messages, on the system identity of the 9x family; and
// that it does nothing on the NT identity.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "tellarion/icon_saver.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/sysinfo.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

struct FakeIcon {
  std::string text;
  POINT at;
};

std::vector<FakeIcon> g_icons;

struct Item {
  UINT mask;
  int item;
  int sub_item;
  UINT state;
  UINT state_mask;
  LPSTR text;
  int text_max;
};

LRESULT CALLBACK list_view(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  const std::size_t index = std::size_t(wparam);
  switch (message) {
    case 0x1004: return LRESULT(g_icons.size());
    case 0x1005: {
      auto* item = reinterpret_cast<Item*>(lparam);
      const std::string& text = g_icons.at(std::size_t(item->item)).text;
      std::strncpy(item->text, text.c_str(), std::size_t(item->text_max));
      return TRUE;
    }
    case 0x1010: *reinterpret_cast<POINT*>(lparam) = g_icons.at(index).at; return TRUE;
    case 0x1031: g_icons.at(index).at = *reinterpret_cast<POINT*>(lparam); return TRUE;
    default: return DefWindowProcA(hwnd, message, wparam, lparam);
  }
}

class IconSaverTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"Progman", "SHELLDLL_DefView", "SysListView32"}) {
      WNDCLASSA window_class{};
      window_class.lpfnWndProc = std::strcmp(name, "SysListView32") == 0 ? &list_view : &DefWindowProcA;
      window_class.hInstance = GetModuleHandleA(nullptr);
      window_class.lpszClassName = name;
      RegisterClassA(&window_class);
    }
    desktop_ = CreateWindowExA(0, "Progman", "Program Manager", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(desktop_, nullptr);
    HWND view = CreateWindowExA(0, "SHELLDLL_DefView", "", WS_CHILD, 0, 0, 10, 10, desktop_, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(CreateWindowExA(0, "SysListView32", "", WS_CHILD, 0, 0, 10, 10, view, nullptr, GetModuleHandleA(nullptr),
                              nullptr),
              nullptr);
    saver_.SetFolder(tellarion::test::QuotedWinPath(folder_).c_str());
  }
  void TearDown() override { DestroyWindow(desktop_); }

  std::filesystem::path folder_ = norv::test::fresh_dir("iconsaver");
  HWND desktop_ = nullptr;
  tellarion::IconSaver saver_{VER_PLATFORM_WIN32_WINDOWS};
};

TEST_F(IconSaverTest, IconsGoBackToTheirPlacesMatchedByTextInListOrder) {
  g_icons = {{"Disk", {1, 2}}, {"Mail", {3, 4}}, {"Disk", {5, 6}}};
  ASSERT_TRUE(saver_.Save());
  EXPECT_EQ(saver_.saved().size(), 3u);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "IconSaver.tmp"));
  // The mode change moved everything, reordered the list and added an icon before the others.
  g_icons = {{"New", {0, 0}}, {"Mail", {9, 9}}, {"Disk", {9, 9}}, {"Disk", {9, 9}}};
  ASSERT_TRUE(saver_.Restore());
  EXPECT_EQ(g_icons[0].at.x, 0);  // not saved: stays where it is
  EXPECT_EQ(g_icons[1].at.x, 3);  // Mail, searched from the start
  EXPECT_EQ(g_icons[2].at.x, 5);  // the saved icon after Mail has the same text: taken in list order
  EXPECT_EQ(g_icons[3].at.x, 1);  // the list ran out: the first saved Disk, searched from the start
  EXPECT_EQ(g_icons[3].at.y, 2);
}

TEST_F(IconSaverTest, NtIdentityDoesNothing) {
  tellarion::IconSaver nt(VER_PLATFORM_WIN32_NT);
  g_icons = {{"Disk", {1, 2}}};
  EXPECT_FALSE(nt.Save());
  EXPECT_TRUE(nt.saved().empty());
  g_icons[0].at = {7, 7};
  EXPECT_FALSE(nt.Restore());
  EXPECT_EQ(g_icons[0].at.x, 7);
  EXPECT_EQ(tellarion::IconSaver().Save(), false);  // this system reports the NT family
}

TEST_F(IconSaverTest, FolderLosesItsQuotesAndEndsInABackslash) {
  tellarion::IconSaver saver(VER_PLATFORM_WIN32_WINDOWS);
  EXPECT_FALSE(saver.SetFolder(nullptr));
  EXPECT_TRUE(saver.SetFolder("\"C:\\Temp\""));
  EXPECT_EQ(saver.folder(), "C:\\Temp\\");
}

}  // namespace
