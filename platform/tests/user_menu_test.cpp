// Menus: items and their states, a window's menu, and popup menus chosen by a test's hook, by
// keys and by clicks, with the owner's notifications.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_internals.h"
#include "user_test_support.h"
#include "win/user.h"

namespace {

using user_test::received;

// Lookups by command descend into submenus, so these ids must stay distinct across both menus. 105
// and 999 must stay free: the first test inserts 105 and expects 999 to be missing.
enum : UINT { kOpen = 101, kSave = 102, kGrey = 103, kExit = 104, kInnerA = 201, kInnerB = 202 };

// File menu: Open, Save, separator, a greyed item, a submenu (A, B), Exit.
HMENU make_menu(HMENU* inner_out = nullptr) {
  HMENU inner = CreatePopupMenu();
  AppendMenuA(inner, MF_STRING, kInnerA, "Inner &A");
  AppendMenuA(inner, MF_STRING, kInnerB, "Inner &B");
  // Positions count the separator too: Open 0, Save 1, separator 2, Greyed 3, More 4, Exit 5.
  // Tests address items by these numbers and by the pixel heights they add up to, so a new or
  // moved item shifts both.
  HMENU menu = CreatePopupMenu();
  AppendMenuA(menu, MF_STRING, kOpen, "&Open...\tCtrl+O");
  AppendMenuA(menu, MF_STRING | MF_CHECKED, kSave, "&Save");
  AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuA(menu, MF_STRING | MF_GRAYED, kGrey, "&Greyed");
  // Attaching the submenu gives it to the outer menu, so one DestroyMenu on the result ends both.
  // The handle passed out through inner_out is only for looking at.
  AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(inner), "&More");
  AppendMenuA(menu, MF_STRING, kExit, "E&xit");
  if (inner_out) *inner_out = inner;
  return menu;
}

TEST(Menus, ItemsAndStates) {
  HMENU inner = nullptr;
  HMENU menu = make_menu(&inner);
  EXPECT_EQ(GetMenuItemCount(menu), 6);
  EXPECT_EQ(GetMenuItemID(menu, 0), UINT(kOpen));
  // The separator was appended with id 0 and reads back as 0, while an item that opens a submenu
  // has no command id and gives -1.
  EXPECT_EQ(GetMenuItemID(menu, 2), 0u);
  EXPECT_EQ(GetMenuItemID(menu, 4), UINT(-1));
  EXPECT_EQ(GetSubMenu(menu, 4), inner);
  // The return value is the state before the call, so each expectation describes what the previous
  // step left: Save starts checked, then is unchecked. An id that is not found gives -1.
  EXPECT_EQ(CheckMenuItem(menu, kSave, MF_UNCHECKED), DWORD(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(menu, kSave, MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), DWORD(-1));
  // Greying sets two bits, though make_menu passed MF_GRAYED alone. The next call greys the same
  // item again by its position, 3, and gets back the enabled state set here.
  EXPECT_EQ(EnableMenuItem(menu, kGrey, MF_ENABLED), BOOL(MF_GRAYED | MF_DISABLED));
  EXPECT_EQ(EnableMenuItem(menu, 3, MF_BYPOSITION | MF_GRAYED), BOOL(MF_ENABLED));
  // By command, submenus are searched too.
  EXPECT_EQ(CheckMenuItem(menu, kInnerB, MF_CHECKED), DWORD(MF_UNCHECKED));
  EXPECT_EQ(GetMenuState(inner, kInnerB, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  // For a submenu item the low byte holds the flags and the next byte the submenu's item count,
  // here 2 for Inner A and Inner B.
  EXPECT_EQ(GetMenuState(menu, 4, MF_BYPOSITION), UINT(MF_POPUP | (2u << 8)));
  EXPECT_EQ(GetMenuState(menu, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));

  MENUITEMINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE;
  // One byte more than the size passed in cch, so that a write past the stated end shows up as a
  // changed last 'x'.
  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  info.dwTypeData = small;
  info.cch = 4;
  ASSERT_TRUE(GetMenuItemInfoA(menu, kOpen, FALSE, &info));
  // cch counts the terminator, so a size of 4 leaves room for three characters. On return it holds
  // the full text length without the terminator, 15, which tells a caller how large a buffer to
  // bring.
  EXPECT_EQ(std::string(small), "&Op");
  EXPECT_EQ(small[4], 'x');
  EXPECT_EQ(info.cch, std::string("&Open...\tCtrl+O").size());
  EXPECT_EQ(info.wID, UINT(kOpen));

  MENUITEMINFOA added{};
  added.cbSize = sizeof added;
  added.fMask = MIIM_STRING | MIIM_ID | MIIM_STATE | MIIM_DATA;
  added.wID = 105;
  added.fState = MFS_DEFAULT;
  added.dwItemData = 77;
  char text[] = "&New";
  added.dwTypeData = text;
  // TRUE makes the 0 a position, so the new item goes before Open and every later position moves
  // up by one. The lookups that follow use the id 105 and are not affected.
  ASSERT_TRUE(InsertMenuItemA(menu, 0, TRUE, &added));
  EXPECT_EQ(GetMenuItemID(menu, 0), 105u);
  MENUITEMINFOA read{};
  read.cbSize = sizeof read;
  read.fMask = MIIM_DATA | MIIM_STATE;
  ASSERT_TRUE(GetMenuItemInfoA(menu, 105, FALSE, &read));
  EXPECT_EQ(read.dwItemData, 77u);
  EXPECT_EQ(read.fState, UINT(MFS_DEFAULT));
  // A size that fits no form of the structure must be refused. The handle, id and mask are those
  // of the successful call above, so the size alone causes the failure.
  read.cbSize = 8;
  EXPECT_FALSE(GetMenuItemInfoA(menu, 105, FALSE, &read));

  EXPECT_TRUE(DeleteMenu(menu, 105, MF_BYCOMMAND));
  EXPECT_FALSE(DeleteMenu(menu, 105, MF_BYCOMMAND));
  EXPECT_TRUE(DestroyMenu(menu));
  EXPECT_FALSE(IsMenu(menu));
  EXPECT_FALSE(IsMenu(inner));
  // The count's own failure sets the last error, so no other call may come between this line and
  // the next.
  EXPECT_EQ(GetMenuItemCount(menu), -1);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_MENU_HANDLE);
}

TEST(Menus, AWindowKeepsItsMenu) {
  user_test::register_recorder();
  HWND top = CreateWindowExA(0, "Recorder", "top", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
  // For a child window the menu argument is its control id, not a menu. That is why SetMenu and
  // GetMenu refuse the child below while GetDlgCtrlID still reads 7.
  HWND child = CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 10, 10, top, reinterpret_cast<HMENU>(7), nullptr, nullptr);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(make_menu()), "&File");
  EXPECT_EQ(GetMenu(top), nullptr);
  EXPECT_TRUE(SetMenu(top, bar));
  EXPECT_EQ(GetMenu(top), bar);
  EXPECT_FALSE(SetMenu(child, bar));
  EXPECT_EQ(GetMenu(child), nullptr);
  EXPECT_EQ(GetDlgCtrlID(child), 7);
  // A window destroys the menu it still holds when it is destroyed. Detaching the bar first leaves
  // it to the DestroyMenu call below, which also takes the File menu and its submenu.
  EXPECT_TRUE(SetMenu(top, nullptr));
  DestroyWindow(top);
  DestroyMenu(bar);
}

class PopupMenus : public ::testing::Test {
 protected:
  void SetUp() override {
    user_test::register_recorder();
    owner_ = CreateWindowExA(0, "Recorder", "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 300, 200, nullptr,
                             nullptr, nullptr, nullptr);
    SetFocus(owner_);
    // Creating, showing and focusing the owner produces messages of its own. They are run out and
    // then cleared, so that a test's record starts with what tracking causes.
    norv::desktop::run_until_idle();
    received().clear();
    menu_ = make_menu();
  }
  void TearDown() override {
    // A test's hook may hold references to locals of the finished test body, so it must not
    // outlive the test.
    norv::desktop::set_popup_menu_hook({});
    DestroyMenu(menu_);
    DestroyWindow(owner_);
  }
  // With TPM_RETURNCMD the result is the chosen id, or 0 for none; without it the result is only
  // success or failure. The click test relies on the corner (100, 80) given here.
  UINT track(UINT flags = TPM_RETURNCMD) { return UINT(TrackPopupMenu(menu_, flags, 100, 80, 0, owner_, nullptr)); }
  std::vector<UINT> menu_messages() {
    // Keeps the order of arrival and clears nothing, so a test that tracks twice must clear the
    // record in between.
    std::vector<UINT> out;
    for (const auto& r : received())
      if (r.hwnd == owner_ && (r.message == WM_ENTERMENULOOP || r.message == WM_EXITMENULOOP ||
                               r.message == WM_INITMENUPOPUP || r.message == WM_UNINITMENUPOPUP || r.message == WM_COMMAND))
        out.push_back(r.message);
    return out;
  }
  HWND owner_ = nullptr;
  HMENU menu_ = nullptr;
};

TEST_F(PopupMenus, TheHookChoosesAnItemWithTheOwnersNotifications) {
  HMENU seen = nullptr;
  // The hook runs while the menu is being tracked. A nonzero result picks that item outright; 0
  // leaves the choice to whatever input the hook has produced.
  norv::desktop::set_popup_menu_hook([&](HMENU menu) {
    seen = menu;
    return UINT(kSave);
  });
  EXPECT_EQ(track(), UINT(kSave));
  EXPECT_EQ(seen, menu_);
  EXPECT_EQ(menu_messages(), (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP}));

  // Without TPM_RETURNCMD the choice comes as WM_COMMAND; with TPM_NONOTIFY nothing else is sent.
  received().clear();
  // An item of the submenu can be picked by its id without the submenu being opened first.
  norv::desktop::set_popup_menu_hook([](HMENU) { return UINT(kInnerA); });
  EXPECT_TRUE(track(0));
  // The command reaches the owner through its queue, so the messages must be run before the record
  // is read.
  norv::desktop::run_until_idle();
  EXPECT_EQ(menu_messages().back(), UINT(WM_COMMAND));
  received().clear();
  EXPECT_EQ(track(TPM_RETURNCMD | TPM_NONOTIFY), UINT(kInnerA));
  EXPECT_TRUE(menu_messages().empty());
}

TEST_F(PopupMenus, GreyedItemsAndSilenceChooseNothing) {
  norv::desktop::set_popup_menu_hook([](HMENU) { return UINT(kGrey); });
  EXPECT_EQ(track(), 0u);
  // With no hook and no input, tracking must end with no choice instead of waiting for ever.
  norv::desktop::set_popup_menu_hook({});
  EXPECT_EQ(track(), 0u);
  EXPECT_FALSE(TrackPopupMenu(menu_, 0, 0, 0, 0, owner_, nullptr));
}

TEST_F(PopupMenus, KeysMoveOpenAndChoose) {
  struct Case {
    std::string name;
    std::vector<int> keys;  // virtual keys; lower-case letters are typed
    UINT chosen;
  };
  // Nothing is highlighted at first, so one Down reaches Open and Up reaches Exit. Separators and
  // greyed items are stepped over: four Downs go Open, Save, More, Exit. A submenu also opens
  // without a highlight, so two Downs in it reach Inner B. After Left the highlight is still on
  // More, and the next Down gives Exit.
  const Case cases[] = {
      {"down twice skips nothing before the separator", {VK_DOWN, VK_DOWN, VK_RETURN}, kSave},
      {"down past the separator and the greyed item", {VK_DOWN, VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}, kExit},
      {"up wraps to the last item", {VK_UP, VK_RETURN}, kExit},
      {"a mnemonic chooses", {'x'}, kExit},
      {"a greyed item's mnemonic does nothing", {'g', VK_ESCAPE}, 0},
      {"right opens the submenu", {VK_DOWN, VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}, kInnerB},
      {"left closes only the submenu", {'m', VK_LEFT, VK_DOWN, VK_RETURN}, kExit},
      {"escape dismisses", {VK_DOWN, VK_ESCAPE}, 0},
  };
  for (const auto& c : cases) {
    norv::desktop::set_popup_menu_hook([&](HMENU) {
      for (int k : c.keys) {
        // The codes of 'a' to 'z' are also the virtual keys of the number pad and of F1 to F11, so
        // a case cannot press those keys through this table.
        if (k >= 'a' && k <= 'z') norv::desktop::type_text(std::string(1, char(k)));
        else norv::desktop::key_press(k);
      }
      return 0u;
    });
    EXPECT_EQ(track(), c.chosen) << c.name;
  }
}

TEST_F(PopupMenus, AClickChoosesAndAClickElsewhereDismisses) {
  // Items are 20 pixels high inside a 1-pixel border; the menu stands at (100, 80).
  norv::desktop::set_popup_menu_hook([](HMENU) {
    // 80 + 1 + 20 + 10 = 111: past the border and the Open row, then half a row down, in the
    // middle of Save.
    norv::desktop::mouse_move(130, 80 + 1 + 20 + 10);
    norv::desktop::click(130, 80 + 1 + 20 + 10);
    return 0u;
  });
  EXPECT_EQ(track(), UINT(kSave));
  norv::desktop::set_popup_menu_hook([](HMENU) {
    norv::desktop::click(10, 10);
    return 0u;
  });
  EXPECT_EQ(track(), 0u);
  // A click on the greyed item leaves the menu open until it is dismissed.
  norv::desktop::set_popup_menu_hook([](HMENU) {
    // The separator is 8 pixels high, so the greyed row starts at 80 + 1 + 20 + 20 + 8 = 129 and
    // its middle is 139.
    norv::desktop::click(130, 80 + 1 + 20 + 20 + 8 + 10);
    return 0u;
  });
  EXPECT_EQ(track(), 0u);
}

}  // namespace

namespace {

TEST(Menus, LoadedFromTheProgramsResources) {
  HMENU bar = LoadMenuA(nullptr, "MainMenu");
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(GetMenuItemCount(bar), 2);
  HMENU file = GetSubMenu(bar, 0);
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(GetMenuItemCount(file), 5);
  char text[64];
  GetMenuStringA(file, 0, text, sizeof text, MF_BYPOSITION);
  EXPECT_EQ(std::string(text), "&Open...\tCtrl+O");
  EXPECT_EQ(GetMenuState(file, 102, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, UINT(MF_SEPARATOR));
  HMENU recent = GetSubMenu(file, 3);
  GetMenuStringA(recent, 301, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "Größe.shw");
  // Asked of the bar, the id is found two levels down, through the File menu and its submenu.
  EXPECT_EQ(GetMenuState(bar, 301, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar, 1), 0), 901u);
  DestroyMenu(bar);
  EXPECT_EQ(LoadMenuA(nullptr, "NoSuchMenu"), nullptr);

  // A template cut short, or of the extended kind, makes no menu.
  const std::uint8_t cut[] = {0, 0, 0, 0, 0x80, 0, 101, 0, 'A', 0};
  EXPECT_EQ(norv::test_internals::read_menu_template(cut), false);
  const std::uint8_t extended[] = {1, 0, 4, 0, 0, 0, 0, 0};
  EXPECT_EQ(norv::test_internals::read_menu_template(extended), false);
  // The bytes of the cut template with two more zeros, so the missing end alone decides between
  // refusal and success.
  const std::uint8_t whole[] = {0, 0, 0, 0, 0x80, 0, 101, 0, 'A', 0, 0, 0};
  EXPECT_EQ(norv::test_internals::read_menu_template(whole), true);
}

}  // namespace
