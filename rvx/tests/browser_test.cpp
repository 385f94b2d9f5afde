// The bin browser driven as a host drives it, on generated folders of drive D:: the history and
// its result codes, OpenParent up to the desktop, button states, double clicks, the in-view drag
// and its drop, dragging out, auto-scroll, keys, the rename box, drops from outside and the item
// walk.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/browser_fixture.h"
#include "win/registry.h"
#include "win/user_constants.h"

namespace {

using rvx::test::BrowserFixture;
namespace fs = std::filesystem;

// Adds nothing to the fixture; it gives these tests a suite of their own beside RenameBox, which
// has helpers for typing into the box.
class Browser : public BrowserFixture {};

TEST_F(Browser, AFolderOfOnlyDotEntriesListsNothingAndStillReportsItsOpening) {
  folder("empty");
  ASSERT_EQ(browser_->SetFolder("D:\\empty"), S_OK);
  ASSERT_EQ(browser_->StartScan(), S_OK);
  EXPECT_TRUE(names().empty());
  // The entry's scroll is restored (a view change) before the opening is reported.
  EXPECT_EQ(sink_.Take(), (std::vector<std::string>{"view (none)", "opened D:\\empty\\"}));
  // SetFolder accepts a folder that does not exist. The failure shows when the scan tries to list
  // it, so a host has to check both results.
  EXPECT_EQ(browser_->SetFolder("D:\\missing"), S_OK);
  EXPECT_EQ(browser_->StartScan(), BIN_E_START_SCAN);
}

// An install folder can be deep: the look the machine names is found at a name of any length
// (it was read into 128 bytes, refused when longer, and the browser then failed to start).
TEST_F(Browser, StartsWithTheLookTheMachineNamesAtANameOfAnyLength) {
  const fs::path& look_drive = second_drive_;
  // The whole name comes to 3 + 90 + 1 + 90 + 8 = 192 characters: well past 128, yet still below
  // MAX_PATH, so a refusal could not be blamed on the file system.
  const std::string deep = std::string(90, 'a') + "/" + std::string(90, 'b');
  fs::create_directories(look_drive / deep);
  fs::copy_file(norv::test::bin_dir() / "rvx.rjv", look_drive / deep / "rvx.rjv");
  std::string look = "E:\\" + deep + "\\rvx.rjv";
  std::replace(look.begin(), look.end(), '/', '\\');
  ASSERT_GT(look.size(), 180u);

  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\BinRoamer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // The size of a REG_SZ value counts the terminating zero, hence the + 1.
  ASSERT_EQ(RegSetValueExA(key, "DefaultLook", 0, REG_SZ, reinterpret_cast<const BYTE*>(look.c_str()),
                           DWORD(look.size() + 1)),
            ERROR_SUCCESS);
  RegCloseKey(key);

  // A fresh browser is started after the value is written, so that its Create has to cope with the
  // long name.
  IBinBrowser* second = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_BinBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IBinBrowser,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  const HWND window = zxr::test::make_window(0, 0, kWidth, kHeight);
  EXPECT_EQ(second->Create(window, nullptr, nullptr, 0), S_OK);
  // The browser is released before the window it was created on is destroyed.
  second->Release();
  DestroyWindow(window);
}

TEST_F(Browser, HistoryMovesAndTheirCodes) {
  for (int i = 1; i <= 3; ++i) folder(std::string("f").append(std::to_string(i)));
  ASSERT_EQ(browser_->OpenFolder("D:\\f1"), S_OK);
  EXPECT_EQ(browser_->Back(), -1) << "at entry 1";
  EXPECT_EQ(browser_->Forward(), -1) << "at the last entry";
  browser_->OpenFolder("D:\\f2");
  browser_->OpenFolder("D:\\f3");
  // f1, f2 and f3 are entries 1 to 3. A step that lands on an end has its own code, while a step
  // that cannot be made gives -1: from 3 to 2 is S_OK, from 2 to 1 is BIN_S_FIRST_ENTRY, and
  // Forward mirrors this with BIN_S_LAST_ENTRY.
  EXPECT_EQ(browser_->Back(), S_OK);
  EXPECT_EQ(browser_->Back(), BIN_S_FIRST_ENTRY);
  EXPECT_EQ(current_folder(), "D:\\f1\\");
  EXPECT_EQ(browser_->Forward(), S_OK);
  EXPECT_EQ(browser_->Forward(), BIN_S_LAST_ENTRY);
  // Opening after Back drops the entries after the current one.
  browser_->Back();
  // Back has made entry 2 current, so this becomes entry 3 in place of f3. f1 is already entry 1,
  // but is entered again rather than jumped to, which is why both indices read 3.
  browser_->OpenFolder("D:\\f1");
  BinBrowserState state{};
  browser_->GetState(&state);
  EXPECT_EQ(state.currentHistoryIndex, 3);
  EXPECT_EQ(state.lastHistoryIndex, 3);
  EXPECT_EQ(browser_->Forward(), -1);
  // The 64th folder drops the oldest; 63 stay.
  for (int i = 0; i < 70; ++i) browser_->OpenFolder(("D:\\n" + std::to_string(i)).c_str());
  browser_->GetState(&state);
  EXPECT_EQ(state.currentHistoryIndex, 63);
  EXPECT_EQ(state.lastHistoryIndex, 63);
  // The 63 entries left are n7 to n69. Sixty-one steps lead from entry 63 to entry 2, and the one
  // after lands on entry 1, which holds n7.
  for (int i = 0; i < 61; ++i) browser_->Back();
  EXPECT_EQ(browser_->Back(), BIN_S_FIRST_ENTRY);
  EXPECT_EQ(current_folder(), "D:\\n7\\");
  // Clearing keeps the folder being shown and makes it entry 1, so the history is not empty
  // afterwards.
  ASSERT_EQ(browser_->ClearHistory(), S_OK);
  browser_->GetState(&state);
  EXPECT_EQ(state.currentHistoryIndex, 1);
  EXPECT_EQ(state.lastHistoryIndex, 1);
  EXPECT_EQ(current_folder(), "D:\\n7\\");
}

TEST_F(Browser, OpenParentClimbsToTheDesktopAndNoFurther) {
  folder("a");
  ASSERT_EQ(browser_->OpenFolder("D:\\a\\"), S_OK);
  ASSERT_EQ(browser_->OpenParent(), S_OK);
  EXPECT_EQ(current_folder(), "D:\\");
  ASSERT_EQ(browser_->OpenParent(), S_OK);
  // Above a drive's root comes the list of drives, not the desktop. Its name is no drive path, so
  // the test looks for a part of it.
  const std::string drives = current_folder();
  EXPECT_NE(drives, "D:\\");
  EXPECT_NE(drives.find("20D04FE0"), std::string::npos) << drives;
  ASSERT_EQ(browser_->StartScan(), S_OK);
  EXPECT_EQ(browser_->FindItem(nullptr, "x"), E_POINTER);
  BinItem* drive = nullptr;
  EXPECT_EQ(browser_->FindItem(&drive, "D:"), S_OK) << "the mapped drive is listed";
  ASSERT_EQ(browser_->OpenParent(), S_OK);
  EXPECT_EQ(current_folder(), "Desktop");
  // At the desktop OpenParent still answers S_OK, so the result alone cannot show that nothing
  // happened. The history index is compared to prove that no entry was added.
  BinBrowserState before{};
  browser_->GetState(&before);
  ASSERT_EQ(browser_->OpenParent(), S_OK);
  BinBrowserState after{};
  browser_->GetState(&after);
  EXPECT_EQ(after.currentHistoryIndex, before.currentHistoryIndex) << "the desktop has no parent";
}

TEST_F(Browser, ButtonEventsInTheWrongStateAreRefused) {
  file("bin/a.jpg");
  open("D:\\bin");
  // A release with no press before it is refused, for each button. The refusal must leave the
  // state alone, as the press that follows is accepted.
  EXPECT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_LEFT | BIN_EVENT_UP), BIN_E_BUTTON_STATE);
  EXPECT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_RIGHT | BIN_EVENT_UP), BIN_E_BUTTON_STATE);
  ASSERT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_LEFT), S_OK);
  // A second press while the button is held is refused too, and the button still counts as held:
  // the release on the next line succeeds.
  EXPECT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_LEFT), BIN_E_BUTTON_STATE);
  ASSERT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_LEFT | BIN_EVENT_UP), S_OK);
  ASSERT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_RIGHT), S_OK);
  EXPECT_EQ(browser_->HandleMessage(10, 10, BIN_EVENT_RIGHT), BIN_E_BUTTON_STATE);
}

TEST_F(Browser, ClicksSelectAndDoubleClicksOpen) {
  folder("bin/sub");
  file("bin/sub/inner.txt");
  file("bin/photo.jpg");
  open("D:\\bin");
  // Folders come before files whatever their names, or photo.jpg would stand ahead of sub.
  ASSERT_EQ(names(), (std::vector<std::string>{"sub", "photo.jpg"}));
  const POINT photo = centre("photo.jpg");
  browser_->HandleMessage(photo.x, photo.y, BIN_EVENT_LEFT);
  browser_->HandleMessage(photo.x, photo.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"selected photo.jpg"});
  // The item is selected already, so the double click reports the opening and no second selection.
  browser_->HandleMessage(photo.x, photo.y, BIN_EVENT_LEFT | BIN_EVENT_DOUBLE);
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"item opened photo.jpg"});

  const POINT sub = centre("sub");
  // A double click on a folder goes into it within this one call, scan included: the names can be
  // read at once, without ticks.
  browser_->HandleMessage(sub.x, sub.y, BIN_EVENT_LEFT | BIN_EVENT_DOUBLE);
  EXPECT_EQ(current_folder(), "D:\\bin\\sub\\");
  EXPECT_EQ(names(), std::vector<std::string>{"inner.txt"});
  const auto events = sink_.Take();
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events.back(), "opened D:\\bin\\sub\\");
}

TEST_F(Browser, DroppingADraggedFileOnAFolderMovesItAndNeverReplaces) {
  folder("bin/box");
  file("bin/box/b.jpg", "kept");
  file("bin/a.jpg", "moved");
  file("bin/b.jpg", "stays");
  open("D:\\bin");
  const POINT box = centre("box");
  // Press, a move to the midpoint, a move to the goal and the release, as a mouse would send them;
  // a move has no event bits. The start is looked up on each call, because an earlier drag may
  // have changed the layout.
  const auto drag = [&](const std::string& name, POINT to) {
    const POINT from = centre(name);
    browser_->HandleMessage(from.x, from.y, BIN_EVENT_LEFT);
    browser_->HandleMessage((from.x + to.x) / 2, (from.y + to.y) / 2, 0);
    browser_->HandleMessage(to.x, to.y, 0);
    browser_->HandleMessage(to.x, to.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  };
  // A file over a file: only the tile goes back.
  const POINT before = centre("a.jpg");
  // The order of the three drags matters: the first two must leave both files where they are,
  // since the last one needs a.jpg still in the folder and b.jpg is looked for after it.
  drag("a.jpg", centre("b.jpg"));
  EXPECT_TRUE(fs::exists(drive_ / "bin/a.jpg"));
  EXPECT_EQ(centre("a.jpg").x, before.x) << "the tile is back at its place";
  // Onto a folder that holds a file of that name: refused, both kept.
  drag("b.jpg", box);
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/b.jpg"), "stays");
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/box/b.jpg"), "kept");
  // Onto a folder: moved in.
  drag("a.jpg", box);
  EXPECT_FALSE(fs::exists(drive_ / "bin/a.jpg"));
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/box/a.jpg"), "moved");
  EXPECT_TRUE(tick_until_listed("b.jpg"));
  BinItem* gone = nullptr;
  // The listing catches up through ticks, not within the drop itself, so the test keeps ticking
  // until the name is gone. The bound of 2000 rounds of 5 ms gives it about ten seconds before the
  // check below fails.
  for (int i = 0; i < 2000 && browser_->FindItem(&gone, "a.jpg") == S_OK; ++i) {
    browser_->HandleMessage(0, 0, BIN_EVENT_TICK);
    Sleep(5);
  }
  EXPECT_EQ(browser_->FindItem(&gone, "a.jpg"), 1) << "the rescan after the change drops it";
}

TEST_F(Browser, DraggingOutReportsEachMoveAndComingBackResumes) {
  file("bin/a.jpg");
  open("D:\\bin");
  const POINT a = centre("a.jpg");
  browser_->HandleMessage(a.x, a.y, BIN_EVENT_LEFT);
  // Throws away the report of the selection made by the press, so that the next check sees the
  // drag alone.
  sink_.Take();
  // Both points lie beyond the view's right edge with the button still down. Each move is
  // reported, even though the item and the state are the same, hence two equal entries.
  browser_->HandleMessage(kWidth + 5, a.y, 0);
  browser_->HandleMessage(kWidth + 9, a.y, 0);
  EXPECT_EQ(sink_.Take(), (std::vector<std::string>{"drag out a.jpg", "drag out a.jpg"}));
  void* handle = nullptr;
  EXPECT_EQ(browser_->DropEnter(&handle, "D:\\elsewhere.jpg"), -1) << "its own item is being dragged out";
  // Back inside the view the same press goes on as an in-view drag, with a different report and no
  // new press needed.
  browser_->HandleMessage(a.x + 10, a.y, 0);
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"dragged a.jpg"});
  // Ends the drag, so that the test does not finish with the button held.
  browser_->HandleMessage(a.x + 10, a.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
}

TEST_F(Browser, HoldingADraggedItemNearTheTopScrollsFourteenPixelsATick) {
  // Starting at 100 gives all forty names three digits, p100 to p139, so they sort in number
  // order. Forty tiles are more than the view holds, which the scrolling needs.
  for (int i = 0; i < 40; ++i) file("bin/p" + std::to_string(100 + i) + ".jpg");
  open("D:\\bin");
  // Scrolling down makes scrollY negative. The request is meant to go as far as the list allows,
  // so the offset reached is read back instead of being taken as -1000.
  ASSERT_EQ(browser_->ScrollTo(0, -1000), S_OK);
  BinLayout layout{};
  browser_->GetLayout(&layout);
  const LONG bottom = layout.scrollY;
  ASSERT_LT(bottom, 0);
  BinItem* first = nullptr;
  for (const std::string& name : names()) {
    const POINT at = centre(name);
    // Takes a tile whose centre is more than 30 pixels from the top and bottom of the view, so
    // that the press hits a visible item and is not itself made near an edge.
    if (at.y > 30 && at.y < kHeight - 30) {
      first = item(name);
      browser_->HandleMessage(at.x, at.y, BIN_EVENT_LEFT);
      break;
    }
  }
  ASSERT_NE(first, nullptr);
  sink_.Take();
  // The move only brings the item near the top; the tick does the scrolling. One move and one tick
  // together give 14 pixels, not 28.
  browser_->HandleMessage(100, 10, 0);
  browser_->HandleMessage(100, 10, BIN_EVENT_TICK);
  browser_->GetLayout(&layout);
  // Scrolling towards the top raises the negative offset: from -200, say, to -186 and then -172.
  EXPECT_EQ(layout.scrollY, bottom + 14);
  browser_->HandleMessage(100, 10, BIN_EVENT_TICK);
  browser_->GetLayout(&layout);
  EXPECT_EQ(layout.scrollY, bottom + 28);
  const auto events = sink_.Take();
  // Only the view reports are counted, one for each tick, as the drag may add reports of its own.
  EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("view ", 0) == 0; }),
            2);
  browser_->HandleMessage(100, 10, BIN_EVENT_LEFT | BIN_EVENT_UP);
}

TEST_F(Browser, KeysActOnlyWithTheirFlagAndVirtualKeysMoveTheSelection) {
  file("bin/a.jpg");
  file("bin/b.jpg");
  open("D:\\bin");
  // Without BIN_KEY_ON the key is ignored, and that still counts as success.
  EXPECT_EQ(browser_->HandleKey(VK_DELETE, 0), S_OK);
  EXPECT_EQ(browser_->HandleKey(VK_DELETE, BIN_KEY_ON | BIN_KEY_VIRTUAL), S_OK) << "nothing selected";
  const POINT a = centre("a.jpg");
  browser_->HandleMessage(a.x, a.y, BIN_EVENT_LEFT);
  browser_->HandleMessage(a.x, a.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  sink_.Take();
  // Characters never act on the selection: '.' and 'k' are the codes of Delete and numpad +.
  EXPECT_EQ(browser_->HandleKey('.', BIN_KEY_ON), S_OK);
  EXPECT_EQ(browser_->HandleKey('k', BIN_KEY_ON), S_OK);
  EXPECT_TRUE(sink_.Take().empty());
  EXPECT_TRUE(fs::exists(drive_ / "bin/a.jpg"));
  EXPECT_EQ(browser_->HandleKey(VK_ADD, BIN_KEY_ON | BIN_KEY_VIRTUAL), S_OK);
  EXPECT_EQ(sink_.Take(), (std::vector<std::string>{"deselected a.jpg", "selected b.jpg"}));
  // At the last item the selection stays and nothing is reported: the list checked below begins
  // with the deselection made by VK_SUBTRACT.
  EXPECT_EQ(browser_->HandleKey(VK_ADD, BIN_KEY_ON | BIN_KEY_VIRTUAL), S_OK) << "no further item";
  EXPECT_EQ(browser_->HandleKey(VK_SUBTRACT, BIN_KEY_ON | BIN_KEY_VIRTUAL), S_OK);
  // 13 is Enter, sent as a character without BIN_KEY_VIRTUAL; it opens the selected item.
  EXPECT_EQ(browser_->HandleKey(13, BIN_KEY_ON), S_OK);
  EXPECT_EQ(sink_.Take(), (std::vector<std::string>{"deselected b.jpg", "selected a.jpg", "item opened a.jpg"}));
  // Delete asks first; declined, the file stays.
  std::vector<std::string> questions;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string&, UINT) {
    questions.push_back(text);
    return IDNO;
  });
  // A declined delete gives 1 instead of S_OK. The file stays, but the item loses its selection,
  // as the last report shows.
  EXPECT_EQ(browser_->HandleKey(VK_DELETE, BIN_KEY_ON | BIN_KEY_VIRTUAL), 1);
  EXPECT_EQ(questions.size(), 1u);
  EXPECT_TRUE(fs::exists(drive_ / "bin/a.jpg"));
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"deselected a.jpg"});
}

// Works the rename box as a user does, through the item's menu and the keyboard. The box opens
// with the item's full name, extension included, and Backspace takes from its end, so a test
// erases the old name before typing another.
class RenameBox : public BrowserFixture {
 protected:
  // Right click on the item, then a click on the menu's "Rename".
  void open_box(const std::string& name) {
    const POINT at = centre(name);
    browser_->HandleMessage(at.x, at.y, BIN_EVENT_RIGHT);
    browser_->HandleMessage(at.x, at.y, BIN_EVENT_RIGHT | BIN_EVENT_UP);
    // The menu opens at the pointer (or to its left near the right edge): "Rename" is its
    // second entry, 17 to 32 pixels down.
    BinLayout layout{};
    browser_->GetLayout(&layout);
    // A menu needing 120 pixels would pass the view's right edge here, so it lies to the left of
    // the pointer and is clicked there. With viewRight at 640 and the tile's centre at 560, 680 is
    // too far and x becomes 500; at 400 it becomes 460.
    const LONG x = at.x + 120 > layout.viewRight ? at.x - 60 : at.x + 60;
    // 24 pixels down is about the middle of the entry's 17 to 32. The pointer is moved there
    // before the press, as a real mouse would be.
    browser_->HandleMessage(x, at.y + 24, 0);
    browser_->HandleMessage(x, at.y + 24, BIN_EVENT_LEFT);
    browser_->HandleMessage(x, at.y + 24, BIN_EVENT_LEFT | BIN_EVENT_UP);
  }
  void type(const std::string& text) {
    // The cast keeps a byte above 127 from turning negative where char is signed.
    for (const char c : text) browser_->HandleKey(static_cast<unsigned char>(c), BIN_KEY_ON);
  }
  void erase(int count) {
    // 8 is Backspace as a character.
    for (int i = 0; i < count; ++i) browser_->HandleKey(8, BIN_KEY_ON);
  }
};

TEST_F(RenameBox, EnterRenamesEscapeKeepsAndRefusedNamesAreReported) {
  file("bin/old.jpg", "data");
  file("bin/taken.jpg", "other");
  open("D:\\bin");
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return IDOK;
  });

  open_box("old.jpg");
  // Seven is the length of old.jpg, so the box is empty before the new name is typed.
  erase(7);
  type("new.jpg");
  browser_->HandleKey(27, BIN_KEY_ON);
  EXPECT_TRUE(fs::exists(drive_ / "bin/old.jpg")) << "Esc renames nothing";

  // An empty name, the parent folder, both path separators, and a name already taken, in its own
  // case and in another, since file names here differ by more than case.
  for (const std::string refused : {"", "..", "a\\b.jpg", "a/b.jpg", "taken.jpg", "TAKEN.JPG"}) {
    open_box("old.jpg");
    // Each refusal leaves the file under its old name, so every round can open the box on old.jpg
    // again. Twenty is more than its seven characters.
    erase(20);
    erase(1);  // Backspace on an empty text does nothing
    type(refused);
    EXPECT_EQ(browser_->HandleKey(13, BIN_KEY_ON), BIN_E_RENAME) << refused;
    ASSERT_EQ(boxes.size(), 1u) << refused;
    EXPECT_EQ(boxes[0].rfind("Rename Failed: ", 0), 0u) << boxes[0];
    // Emptied each round, so that a size of 1 means this refusal showed one box.
    boxes.clear();
  }
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/taken.jpg"), "other");
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/old.jpg"), "data");

  // Control characters never enter the name; 127 characters at most.
  open_box("old.jpg");
  erase(7);
  // The two control characters are dropped and leave "new". Of the 200 letters that follow 124
  // fit, as 3 + 124 = 127; the rest are ignored and the rename still succeeds.
  type(std::string("\x01n\tew") + std::string(200, 'x'));
  EXPECT_EQ(browser_->HandleKey(13, BIN_KEY_ON), S_OK);
  const std::string expected = "new" + std::string(124, 'x');
  EXPECT_EQ(norv::test::file_text(drive_ / "bin" / expected), "data");
  EXPECT_TRUE(tick_until_listed(expected));
}

// The host hands the box each WM_CHAR's code point: a character beyond ASCII lands in the name as
// UTF-8, Backspace takes it whole, and the 127-byte limit keeps out a character that does not fit
// whole.
TEST_F(RenameBox, CharactersBeyondAsciiLandWhole) {
  // The limit counts bytes: 126 letters plus a two-byte character would make 128, so that
  // character is left out, while 125 plus one makes exactly 127 and the second is left out.
  // Backspace removes two, three or four bytes at once, as the character has. One expected name is
  // split into two literals because the b after \x9C would otherwise be read as a further hex
  // digit.
  const struct {
    std::u32string typed;  // \b is Backspace
    std::string expected;  // the file's name, byte for byte
  } cases[] = {
      {U"\u00E9.jpg", "\xC3\xA9.jpg"},
      {U"caf\u00E9.png", "caf\xC3\xA9.png"},
      {U"\u00DCber \u00F1\u00F4\b.jpg", "\xC3\x9C" "ber \xC3\xB1.jpg"},
      {U"\u20AC\U0001F600\b\b$", "$"},
      {std::u32string(126, U'x') + U"\u00E9", std::string(126, 'x')},
      {std::u32string(125, U'y') + U"\u00E9\u00E9", std::string(125, 'y') + "\xC3\xA9"},
  };
  file("bin/old.jpg", "data");
  open("D:\\bin");
  std::string current = "old.jpg";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    open_box(current);
    // The size is in bytes, so for a name with wider characters this sends more Backspaces than
    // needed: six for the five characters of the first case. The surplus ones act on an empty text
    // and do nothing.
    erase(int(current.size()));
    for (const char32_t code : c.typed) browser_->HandleKey(LONG(code), BIN_KEY_ON);
    ASSERT_EQ(browser_->HandleKey(13, BIN_KEY_ON), S_OK);
    EXPECT_EQ(norv::test::file_text(drive_ / "bin" / c.expected), "data");
    // Each case renames the file the previous one left, so the new name must be listed before the
    // next round can find its tile.
    ASSERT_TRUE(tick_until_listed(c.expected));
    current = c.expected;
  }
}

TEST_F(Browser, DropsFromOutsideCopyOrMoveWithoutReplacing) {
  folder("bin/box");
  file("outside/photo.jpg", "new");
  file("outside/other.jpg", "moving");
  file("bin/photo.jpg", "old");
  open("D:\\bin");
  void* handle = nullptr;
  ASSERT_EQ(browser_->DropEnter(&handle, "D:\\outside\\photo.jpg"), S_OK);
  // The second argument has to be one of 0x01, copy, and 0x02, move. Neither and both at once are
  // refused, and the handle stays usable.
  EXPECT_EQ(browser_->DropFile(handle, 0), -1);
  EXPECT_EQ(browser_->DropFile(handle, 3), -1);
  // Onto the view's empty part: the current folder, where the name exists.
  ASSERT_EQ(browser_->DropOver(handle, 300, 200), S_OK);
  // DropFile takes no position: it acts on the place given by the last DropOver, so every change
  // of goal needs a DropOver first.
  EXPECT_NE(browser_->DropFile(handle, 0x01), S_OK);
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/photo.jpg"), "old");
  // Onto the folder tile: copied in.
  const POINT box = centre("box");
  ASSERT_EQ(browser_->DropOver(handle, box.x, box.y), S_OK);
  // The same handle serves again after the refused drop; it is DropLeave that ends its use.
  EXPECT_EQ(browser_->DropFile(handle, 0x01), S_OK);
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/box/photo.jpg"), "new");
  EXPECT_EQ(browser_->DropLeave(handle), S_OK);
  // A new file to drop needs its own DropEnter, which fills in the handle afresh.
  ASSERT_EQ(browser_->DropEnter(&handle, "D:\\outside\\other.jpg"), S_OK);
  ASSERT_EQ(browser_->DropOver(handle, 300, 200), S_OK);
  EXPECT_EQ(browser_->DropFile(handle, 0x02), S_OK);
  EXPECT_FALSE(fs::exists(drive_ / "outside/other.jpg"));
  EXPECT_EQ(norv::test::file_text(drive_ / "bin/other.jpg"), "moving");
  EXPECT_EQ(browser_->DropLeave(handle), S_OK);
  EXPECT_TRUE(tick_until_listed("other.jpg"));
}

TEST_F(Browser, TheItemWalkFindsByNameAndNumber) {
  file("bin/Alpha.jpg");
  file("bin/beta.wav");
  file("bin/gamma.jpg");
  open("D:\\bin");
  BinItem* found = nullptr;
  // Names are matched without regard to case.
  EXPECT_EQ(browser_->FindItem(&found, "ALPHA.JPG"), S_OK);
  // A name not in the list gives 1, not an error code, and sets the result to null, so the item
  // found before does not linger in it.
  EXPECT_EQ(browser_->FindItem(&found, "delta.jpg"), 1);
  EXPECT_EQ(found, nullptr);
  BinItemPosition position{};
  // The -1 does not mean that nothing was written: the name and the place are filled in all the
  // same. The hidden item further down behaves alike, so read the fields rather than the result.
  EXPECT_EQ(browser_->GetItemPosition(item("Alpha.jpg"), &position), -1);
  EXPECT_STREQ(position.name, "Alpha.jpg");
  EXPECT_EQ(position.x, 2);
  EXPECT_EQ(position.y, 2);
  // Numbers start at 0 here, so 1 is the second tile.
  ASSERT_EQ(browser_->FindItemByNumber(&found, 1), S_OK);
  browser_->GetItemPosition(found, &position);
  EXPECT_STREQ(position.name, "beta.wav");
  // Pictures only: the sound is hidden, its tile gone; the walk of visible items skips it.
  ASSERT_EQ(browser_->SetFlags(BIN_PICTURES_ONLY), S_OK);
  ASSERT_EQ(browser_->StartScan(), S_OK);
  // Looked up again rather than kept from before, because a scan replaces the items and older
  // pointers must not be used.
  found = item("Alpha.jpg");
  // The argument works both ways: it names the item to start from and receives the next one.
  // Starting from the last visible item gives -1.
  ASSERT_EQ(browser_->GetNextVisibleItem(&found), S_OK);
  browser_->GetItemPosition(found, &position);
  EXPECT_STREQ(position.name, "gamma.jpg");
  EXPECT_EQ(browser_->GetNextVisibleItem(&found), -1);
  found = item("Alpha.jpg");
  // This walk takes in hidden items, so from the same start it reaches beta.wav, which the visible
  // walk passed over.
  ASSERT_EQ(browser_->GetNextItem(&found), S_OK);
  EXPECT_EQ(browser_->GetItemPosition(found, &position), -1);
  EXPECT_STREQ(position.name, "beta.wav");
  EXPECT_EQ(browser_->NotSupported(1, 2), -1);
}

}  // namespace
