// The main window driven through the headless desktop: resizing and its limits with the bin
// window's place, the history buttons, the path line, F1 and F2, maximize and restore, keys
// while the search panel is open, help, the window's outline, its look at two sizes, and names
// typed beyond ASCII in the rename box and the path line.
#include <gtest/gtest.h>

#include <fstream>

#include "roamer_fixture.h"
#include "roamer_region_table.h"
#include "win/gdi.h"

namespace imageroamer::test {
namespace {

class RoamerWindow : public RoamerFixture {
 protected:
  void TypePath(const std::string& text) {
    Click(200, 63);
    ASSERT_TRUE(app_.editing);
    ASSERT_EQ(GetFocus(), app_.main_window);
    const std::size_t old_length = app_.edited_path.size();
    for (std::size_t i = 0; i < old_length; ++i) Key(VK_BACK);
    norv::desktop::type_text(text);
    norv::desktop::run_until_idle();
    EXPECT_EQ(app_.edited_path, text);
    Key(VK_RETURN);
  }
};

TEST_F(RoamerWindow, ResizingStopsAtTheSmallestSizeAndTheBinWindowFollows) {
  Start("D:\\");
  struct Case {
    LONG dx, dy;
    LONG want_width, want_height;
  };
  // Each drag starts at the bottom-right corner of the window as it is then.
  const Case cases[] = {
      {-200, -200, 460, 465}, {240, 135, 700, 600}, {-100, 0, 600, 600}, {0, -500, 600, 465}, {3000, 3000, 2048, 2048},
  };
  for (const Case& c : cases) {
    const RECT before = WindowRect();
    const LONG w = before.right - before.left;
    const LONG h = before.bottom - before.top;
    Drag(w - 10, h - 10, w - 10 + c.dx, h - 10 + c.dy);
    const RECT after = WindowRect();
    EXPECT_EQ(after.right - after.left, c.want_width) << c.dx << "," << c.dy;
    EXPECT_EQ(after.bottom - after.top, c.want_height) << c.dx << "," << c.dy;
    const RECT bin = BinRect();
    EXPECT_EQ(bin.left, 84);
    EXPECT_EQ(bin.top, 80);
    EXPECT_EQ(bin.right - bin.left, c.want_width - 120);
    EXPECT_EQ(bin.bottom - bin.top, c.want_height - 102);
    EXPECT_EQ(app_.settings.data.width, c.want_width);
    EXPECT_EQ(app_.settings.data.height, c.want_height);
  }
}

TEST_F(RoamerWindow, TheTitleBandDragsTheWindowAndTheSettingsFollow) {
  Start("D:\\");
  Drag(200, 20, 260, 70);
  const RECT window = WindowRect();
  EXPECT_EQ(window.left, 60);
  EXPECT_EQ(window.top, 50);
  EXPECT_EQ(app_.settings.data.x, 60);
  EXPECT_EQ(app_.settings.data.y, 50);
}

TEST_F(RoamerWindow, BackAndForwardAreDisabledAtTheHistoryEndsAndIgnorePresses) {
  fs::create_directories(drive_ / "A" / "B");
  Start("D:\\A");
  EXPECT_EQ(app_.nav_strip.target(kNavBack), kCellDisabled);
  EXPECT_EQ(app_.nav_strip.target(kNavForward), kCellDisabled);
  ClickCell(app_.nav_strip, kNavBack);
  EXPECT_EQ(Folder(), "D:\\A\\");
  TypePath("D:\\A\\B");
  EXPECT_EQ(Folder(), "D:\\A\\B\\");
  EXPECT_EQ(app_.nav_strip.target(kNavBack), kCellFollows);
  EXPECT_EQ(app_.nav_strip.target(kNavForward), kCellDisabled);
  ClickCell(app_.nav_strip, kNavForward);
  EXPECT_EQ(Folder(), "D:\\A\\B\\");
  ClickCell(app_.nav_strip, kNavBack);
  EXPECT_EQ(Folder(), "D:\\A\\");
  EXPECT_EQ(app_.nav_strip.target(kNavBack), kCellDisabled);
  EXPECT_EQ(app_.nav_strip.target(kNavForward), kCellFollows);
  ClickCell(app_.nav_strip, kNavForward);
  EXPECT_EQ(Folder(), "D:\\A\\B\\");
  ClickCell(app_.nav_strip, kNavUp);
  EXPECT_EQ(Folder(), "D:\\A\\");
  ClickCell(app_.nav_strip, kNavHome);
  EXPECT_EQ(Folder(), "D:\\A\\");
  EXPECT_EQ(app_.shown_path, "D:\\A\\");
}

TEST_F(RoamerWindow, AMissingPathGoesBackAndShowsThePreviousPathAgain) {
  fs::create_directories(drive_ / "A");
  Start("D:\\A");
  TypePath("D:\\missing");
  EXPECT_FALSE(app_.editing);
  EXPECT_EQ(Folder(), "D:\\A\\");
  EXPECT_EQ(app_.shown_path, "D:\\A\\");
}

TEST_F(RoamerWindow, EscapeAndAPressElsewhereEndEditingWithoutOpening) {
  fs::create_directories(drive_ / "A");
  Start("D:\\A");
  Click(200, 63);
  ASSERT_TRUE(app_.editing);
  norv::desktop::type_text("xyz");
  norv::desktop::run_until_idle();
  EXPECT_EQ(app_.edited_path, "D:\\A\\xyz");
  Key(VK_ESCAPE);
  EXPECT_FALSE(app_.editing);
  Click(200, 63);
  ASSERT_TRUE(app_.editing);
  Click(300, 20);
  EXPECT_FALSE(app_.editing);
  EXPECT_EQ(Folder(), "D:\\A\\");
}

TEST_F(RoamerWindow, F1HidesEveryNonPictureAndF2ShowsThemAgain) {
  MakePicture(drive_ / "Mixed" / "a.jpg");
  norv::test::write_file(drive_ / "Mixed" / "b.txt", "x");
  MakePicture(drive_ / "Mixed" / "c.jpg");
  Start("D:\\Mixed");
  auto after_first = [&] {
    BinItem* item = nullptr;
    if (app_.browser->FindItem(&item, "a.jpg") != S_OK || app_.browser->GetNextVisibleItem(&item) != S_OK) return std::string();
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    return std::string(position.name);
  };
  EXPECT_EQ(after_first(), "c.jpg") << "pictures only from the start";
  Key(VK_F1 + 1);
  EXPECT_EQ(after_first(), "b.txt");
  Key(VK_F1);
  EXPECT_EQ(after_first(), "c.jpg");
}

TEST_F(RoamerWindow, MaximizeAndRestoreKeepTheExactRectangle) {
  RoamerSettingsData stored = DefaultSettings();
  stored.x = 30;
  stored.y = 40;
  stored.width = 500;
  stored.height = 480;
  app_.settings.Load();
  app_.settings.data = stored;
  app_.settings.Save();
  Start("D:\\");
  ClickCell(app_.sys_strip, kSysMaximize);
  RECT window = WindowRect();
  EXPECT_EQ(window.left, 0);
  EXPECT_EQ(window.top, 0);
  EXPECT_EQ(window.right, GetSystemMetrics(SM_CXFULLSCREEN));
  EXPECT_EQ(window.bottom, GetSystemMetrics(SM_CYFULLSCREEN));
  EXPECT_EQ(app_.settings.data.x, 0);
  ClickCell(app_.sys_strip, kSysMaximize);
  window = WindowRect();
  EXPECT_EQ(window.left, 30);
  EXPECT_EQ(window.top, 40);
  EXPECT_EQ(window.right, 530);
  EXPECT_EQ(window.bottom, 520);
  EXPECT_EQ(app_.settings.data.x, 30);
  EXPECT_EQ(app_.settings.data.y, 40);
  EXPECT_EQ(app_.settings.data.width, 500);
}

TEST_F(RoamerWindow, KeysNeverReachTheBrowserWhileTheSearchPanelIsOpen) {
  MakePicture(drive_ / "P" / "a.jpg");
  MakePicture(drive_ / "P" / "b.jpg", "blue");
  int opened = 0;
  app_.run_picture_view = [&](const char*, DWORD options, const PictureViewCallbacks*) {
    ++opened;
    return options;
  };
  Start("D:\\P");
  BinItem* first = nullptr;
  ASSERT_EQ(app_.browser->FindItem(&first, "a.jpg"), S_OK);
  BinItemPosition position{};
  app_.browser->GetItemPosition(first, &position);
  BinLayout layout{};
  app_.browser->GetLayout(&layout);
  Click(84 + position.x + layout.scrollX + 32, 80 + position.y + layout.scrollY + 24);
  ASSERT_EQ(app_.selected, first);
  app_.search_panel_open = true;
  Key(VK_RETURN);
  Key(VK_DELETE);
  norv::desktop::type_text("+-");
  norv::desktop::run_until_idle();
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(fs::exists(drive_ / "P" / "a.jpg"));
  EXPECT_EQ(app_.selected, first);
  app_.search_panel_open = false;
  Key(VK_RETURN);
  EXPECT_EQ(opened, 1) << "Enter opens once, as the virtual key";
}

// The delete confirmation is a dialog that takes the activation and the focus; once it is gone
// the keys reach the browser again: Delete asks once more and deletes the next picture, and F2
// and F1 still show and hide what is no picture.
TEST_F(RoamerWindow, KeysStillReachTheBrowserAfterTheDeleteDialog) {
  MakePicture(drive_ / "P" / "a.jpg");
  MakePicture(drive_ / "P" / "b.jpg", "blue");
  MakePicture(drive_ / "P" / "m.jpg", "green");
  norv::test::write_file(drive_ / "P" / "n.txt", "x");
  int asked = 0;
  norv::desktop::set_modal_dialog_hook([&](HWND) {
    ++asked;
    norv::desktop::key_press(VK_RETURN);  // Yes
  });
  Start("D:\\P");
  // Once a picture is deleted the next one takes its place, and two clicks on one spot within
  // the double-click time would open it: each pick clicks a few pixels away from the last.
  LONG nudge = 0;
  const auto select = [&](const char* name) {
    BinItem* item = nullptr;
    ASSERT_EQ(app_.browser->FindItem(&item, name), S_OK) << name;
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    BinLayout layout{};
    app_.browser->GetLayout(&layout);
    Click(84 + position.x + layout.scrollX + 32 - nudge, 80 + position.y + layout.scrollY + 24 - nudge);
    nudge += 6;
    ASSERT_EQ(app_.selected, item) << name;
  };
  // The browser lists the folder again when the folder's change notice reaches its timer, which
  // drops the selection; on a busy machine that can come a while after the delete, so the next
  // picture is selected only once the listing no longer holds the deleted one.
  const auto relisted_without = [&](const char* name) {
    for (int i = 0; i < 4000; ++i) {
      norv::desktop::run_until_idle();
      BinItem* item = nullptr;
      if (app_.browser->FindItem(&item, name) != S_OK) return true;
      Sleep(5);
    }
    return false;
  };
  select("a.jpg");
  Key(VK_DELETE);
  EXPECT_EQ(asked, 1);
  EXPECT_FALSE(fs::exists(drive_ / "P" / "a.jpg"));
  EXPECT_EQ(GetFocus(), app_.main_window) << "the focus did not come back from the dialog";
  ASSERT_TRUE(relisted_without("a.jpg"));

  select("b.jpg");
  Key(VK_DELETE);
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(fs::exists(drive_ / "P" / "b.jpg"));
  ASSERT_TRUE(relisted_without("b.jpg"));
  const auto after_m = [&] {
    BinItem* item = nullptr;
    if (app_.browser->FindItem(&item, "m.jpg") != S_OK || app_.browser->GetNextVisibleItem(&item) != S_OK)
      return std::string();
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    return std::string(position.name);
  };
  Key(VK_F1 + 1);
  EXPECT_EQ(after_m(), "n.txt");
  Key(VK_F1);
  EXPECT_EQ(after_m(), "");
}

// The rename box of the bin window, opened as a user does: a right click on the picture and a
// click on the menu's second entry, "Rename".
class RoamerRename : public RoamerFixture {
 protected:
  void OpenRenameBox(const char* name) {
    BinItem* item = nullptr;
    ASSERT_EQ(app_.browser->FindItem(&item, name), S_OK) << name;
    BinItemPosition position{};
    app_.browser->GetItemPosition(item, &position);
    BinLayout layout{};
    app_.browser->GetLayout(&layout);
    const POINT at = Screen(kBinLeft + position.x + layout.scrollX + 32, kBinTop + position.y + layout.scrollY + 24);
    norv::desktop::mouse_move(at.x, at.y);
    norv::desktop::click(at.x, at.y, 1);
    norv::desktop::run_until_idle();
    const LONG menu_x = at.x + 60, menu_y = at.y + 24;
    norv::desktop::mouse_move(menu_x, menu_y);
    norv::desktop::run_until_idle();
    norv::desktop::click(menu_x, menu_y);
    norv::desktop::run_until_idle();
  }
  // Erases the name the box shows and types `typed` (US keys) and then `characters` (WM_CHAR code
  // points, as a character of any keyboard layout comes), then Enter.
  void TypeName(std::size_t shown_length, const std::string& typed, const std::u32string& characters = U"") {
    for (std::size_t i = 0; i < shown_length; ++i) Key(VK_BACK);
    norv::desktop::type_text(typed);
    norv::desktop::run_until_idle();
    for (const char32_t c : characters) PostMessageA(app_.main_window, WM_CHAR, WPARAM(c), 1);
    norv::desktop::run_until_idle();
    Key(VK_RETURN);
  }
};

// Characters of any keyboard layout (WM_CHAR code points) land in the name as UTF-8 and
// Backspace takes a whole character; the path line takes them the same way.
TEST_F(RoamerRename, NamesTypedBeyondAsciiLandWhole) {
  MakePicture(drive_ / "P" / "one.jpg");
  MakePicture(drive_ / "P" / "two.png", "blue");
  fs::create_directories(drive_ / "\xC3\x9C" "ber");
  Start("D:\\P");
  // Posted messages come before input: what is typed on the keys is served first.
  const auto type = [&](const char* text) {
    norv::desktop::type_text(text);
    norv::desktop::run_until_idle();
  };
  const auto post = [&](char32_t c) {
    PostMessageA(app_.main_window, WM_CHAR, WPARAM(c), 1);
    norv::desktop::run_until_idle();
  };
  OpenRenameBox("one.jpg");
  TypeName(7, "", U"\u00E9.jpg");
  EXPECT_TRUE(fs::exists(drive_ / "P" / "\xC3\xA9.jpg"));
  EXPECT_FALSE(fs::exists(drive_ / "P" / "one.jpg"));

  OpenRenameBox("two.png");
  for (int i = 0; i < 7; ++i) Key(VK_BACK);
  type("caf");
  post(U'\u00EB');
  Key(VK_BACK);
  post(U'\u00E9');
  type(".png");
  Key(VK_RETURN);
  EXPECT_TRUE(fs::exists(drive_ / "P" / "caf\xC3\xA9.png"));
  EXPECT_FALSE(fs::exists(drive_ / "P" / "two.png"));

  Click(200, 63);
  ASSERT_TRUE(app_.editing);
  const std::size_t shown = app_.edited_path.size();
  for (std::size_t i = 0; i < shown; ++i) Key(VK_BACK);
  type("D:\\");
  post(U'\u00F1');
  Key(VK_BACK);
  post(U'\u00DC');
  type("ber");
  EXPECT_EQ(app_.edited_path, "D:\\\xC3\x9C" "ber");
  Key(VK_RETURN);
  EXPECT_EQ(Folder(), "D:\\\xC3\x9C" "ber\\");
}

// The browser lists its folder again whenever the folder changes on disk, and reports it anew: a
// path being typed meanwhile keeps what was typed.
TEST_F(RoamerWindow, APathBeingTypedOutlivesTheFolderChangingOnDisk) {
  MakePicture(drive_ / "P" / "one.jpg");
  Start("D:\\P");
  Click(200, 63);
  ASSERT_TRUE(app_.editing);
  const std::size_t shown = app_.edited_path.size();
  for (std::size_t i = 0; i < shown; ++i) Key(VK_BACK);
  norv::desktop::type_text("D:\\");
  norv::desktop::run_until_idle();
  MakePicture(drive_ / "P" / "two.jpg", "blue");
  bool relisted = false;
  for (int i = 0; i < 4000 && !relisted; ++i) {
    norv::desktop::run_until_idle();
    BinItem* item = nullptr;
    relisted = app_.browser->FindItem(&item, "two.jpg") == S_OK;
    if (!relisted) Sleep(5);
  }
  ASSERT_TRUE(relisted);
  ASSERT_TRUE(app_.editing);
  norv::desktop::type_text("Q");
  norv::desktop::run_until_idle();
  EXPECT_EQ(app_.edited_path, "D:\\Q");
  EXPECT_EQ(app_.shown_path, "D:\\P\\");
}

TEST_F(RoamerWindow, OpeningAPictureRunsTheViewWithNextPreviousAndPeek) {
  MakePicture(drive_ / "P" / "a.jpg");
  MakePicture(drive_ / "P" / "b.jpg", "blue");
  MakePicture(drive_ / "P" / "c.jpg", "green");
  std::vector<std::string> seen;
  app_.run_picture_view = [&](const char* path, DWORD options, const PictureViewCallbacks* callbacks) -> DWORD {
    EXPECT_TRUE(app_.picture_view_open);
    seen.push_back(path);
    char out[MAX_PATH];
    callbacks->peek(out);
    seen.push_back(std::string("peek ") + out);
    callbacks->next(out);
    seen.push_back(std::string("next ") + out);
    callbacks->next(out);
    seen.push_back(std::string("next ") + out);
    callbacks->next(out);
    seen.push_back(std::string("next ") + out);
    callbacks->previous(out);
    seen.push_back(std::string("previous ") + out);
    return options | 0x02;
  };
  Start("D:\\P");
  BinItem* first = nullptr;
  ASSERT_EQ(app_.browser->FindItem(&first, "a.jpg"), S_OK);
  app_.browser->SelectNextVisibleItem(first);
  app_.browser->SelectPreviousItem(app_.selected);
  ASSERT_EQ(app_.selected, first);
  Key(VK_RETURN);
  EXPECT_EQ(seen, (std::vector<std::string>{"D:\\P\\a.jpg", "peek D:\\P\\b.jpg", "next D:\\P\\b.jpg",
                                            "next D:\\P\\c.jpg", "next ", "previous D:\\P\\b.jpg"}));
  EXPECT_FALSE(app_.picture_view_open);
  EXPECT_EQ(app_.settings.data.view_options, 0x8Au);
}

TEST_F(RoamerWindow, TheHelpButtonStartsTheHelpHostWithTheProgramsTopic) {
  const fs::path help = norv::test::fresh_dir("imageroamer-help");
  norv::test::write_file(help / "Fhelp.Exe", "#!/bin/sh\n");
  fs::permissions(help / "Fhelp.Exe", fs::perms::owner_all);
  SetSuiteValue("Help", WindowsPath(help) + "\\Fhelp.exe");
  const fs::path log = help / "starts.log";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  Start("D:\\");
  ClickCell(app_.sys_strip, kSysHelp);
  unsetenv("NORV_PROCESS_LOG");
  const std::string logged = norv::test::file_text(log);
  EXPECT_NE(logged.find("Fhelp"), std::string::npos) << logged;
  EXPECT_NE(logged.find("Fhelp.Exe\tWexlo,Image Roamer,imgroam.htm\n"), std::string::npos) << logged;
}

TEST_F(RoamerWindow, HelpWithoutItsValueFails) {
  SetSuiteValue("Help", "");
  Start("D:\\");
  EXPECT_EQ(app_.StartHelp(), E_FAIL);
}

TEST_F(RoamerWindow, TheCloseButtonEndsTheLoop) {
  Start("D:\\");
  ClickCell(app_.sys_strip, kSysClose);
  MSG message{};
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(app_.RunLoop(), 0);
}

TEST_F(RoamerWindow, TheOutlineFollowsTheWindowsSize) {
  Start("D:\\");
  for (const SIZE size : {SIZE{460, 465}, SIZE{800, 600}}) {
    MoveWindow(app_.main_window, 0, 0, size.cx, size.cy, TRUE);
    norv::desktop::run_until_idle();
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(app_.main_window, region), 0);
    RECT box{};
    GetRgnBox(region, &box);
    EXPECT_EQ(box.left, 0);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, size.cx);
    EXPECT_EQ(box.bottom, size.cy);
    // The rounded corners are cut; the edges' middles and the inside are not.
    EXPECT_FALSE(PtInRegion(region, 0, 0));
    EXPECT_FALSE(PtInRegion(region, size.cx - 1, 0));
    EXPECT_FALSE(PtInRegion(region, 0, size.cy - 1));
    EXPECT_FALSE(PtInRegion(region, size.cx - 1, size.cy - 1));
    EXPECT_TRUE(PtInRegion(region, size.cx / 2, 0));
    EXPECT_TRUE(PtInRegion(region, size.cx - 1, size.cy / 2));
    EXPECT_TRUE(PtInRegion(region, size.cx / 2, size.cy - 1));
    EXPECT_TRUE(PtInRegion(region, 10, 10));
    EXPECT_TRUE(PtInRegion(region, size.cx - 10, size.cy - 10));
    DeleteObject(region);
  }
}

TEST_F(RoamerWindow, ItsLookAtTwoSizes) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  MakePicture(drive_ / "Photos" / "red.jpg");
  MakePicture(drive_ / "Photos" / "blue.jpg", "blue");
  Start("D:\\Photos");
  ASSERT_TRUE(WaitForPicon("red.jpg", 0xFF0000));
  ASSERT_TRUE(WaitForPicon("blue.jpg", 0x0000FF));
  for (const SIZE size : {SIZE{460, 465}, SIZE{800, 600}}) {
    MoveWindow(app_.main_window, 0, 0, size.cx, size.cy, TRUE);
    norv::desktop::run_until_idle();
    app_.browser->Update();
    const norv::desktop::Image image = norv::desktop::capture_window(app_.main_window);
    const std::string golden =
        "imageroamer/tests/golden/window_" + std::to_string(size.cx) + "x" + std::to_string(size.cy) + ".png";
    EXPECT_TRUE(norv::test::matches_golden(image.pixels, image.width, image.height, golden));
  }
}

}  // namespace
}  // namespace imageroamer::test
