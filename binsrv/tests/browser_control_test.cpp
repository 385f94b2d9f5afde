// The browser control on the headless desktop: set-up and its codes, a folder read into cells by
// its view, picons loaded by the folder's thread for the cells in view, history and going up,
// the sort key and the view kind changed with the folder open, the folder watch, and the info
// tip on the tenth tick at rest.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "binsrv/bin_browser.h"
#include "binsrv/binsrv_ids.h"
#include "browser/bin_item.h"
#include "frame/class_table.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/bmp_fixture.h"
#include "win/com.h"
#include "win/timing.h"
#include "win/user.h"
#include "wmx_harness.h"

namespace fs = std::filesystem;

namespace binsrv {
namespace {

std::string bmp(int width, int height, std::uint8_t shade) { return test::bmp_file(width, height, shade); }

struct Events : IBinControlEvents {
  LONG ItemsAdded(IBinItem**, LONG count) override { return added += count, 0; }
  LONG Reserved1(LONG, LONG) override { return 0; }
  LONG ItemsSelected(IBinItem**, LONG count) override { return selected += count, 0; }
  LONG ItemsDeselected(IBinItem**, LONG count) override { return selected -= count, 0; }
  LONG DragOver(IBinItem**, LONG) override { return 0; }
  LONG ItemsOpened(IBinItem**, LONG) override { return 0; }
  LONG DragOutside(IBinItem**, LONG) override { return 0; }
  LONG FolderOpened(IBinPiconLoader*) override { return ++opened, 0; }
  LONG Scrolled() override { return 0; }
  LONG Changed() override { return ++changed, 0; }
  LONG Ask(BinQuestion*) override { return 0; }
  int added = 0, selected = 0, opened = 0, changed = 0;
};

class BrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* server : {"pixvert2.so", "../tests/rvx_test_look.so"})
      ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                      (norv::test::bin_dir() / server).string()}),
                0)
          << server;
    // Both drives are named before the browser's threads start: the layer reads drives from the
    // environment on every thread, and changing the environment while another thread reads it
    // can free what that thread is reading.
    drive_ = norv::test::fresh_dir("binsrv_browser_d");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    outside_ = norv::test::fresh_dir("binsrv_browser_e");
    setenv("NORV_DRIVE_E", outside_.c_str(), 1);
    fs::create_directories(drive_ / "pics" / "sub");
    // Written at moments a second apart, as files seldom are within one clock tick: the manual
    // order tells items apart by their time and a name hash that leaves out the first character,
    // which alone tells these three apart.
    const auto written = fs::file_time_type::clock::now() - std::chrono::hours(1);
    int second = 0;
    for (const char* name : {"b.bmp", "a.bmp", "c.bmp"}) {
      norv::test::write_file(drive_ / "pics" / name, bmp(64, 48, 0x60));
      fs::last_write_time(drive_ / "pics" / name, written + std::chrono::seconds(second++));
    }
    norv::test::write_file(drive_ / "pics" / "notes.txt", "some notes");
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    window_ = zxr::test::make_window(0, 0, 640, 480);
    ASSERT_EQ(CreateObjectByClsid(CLSID_DisplayWindow, IID_IDisplayView, reinterpret_cast<void**>(&display_)), S_OK);
    IDisplayWindow* binding = nullptr;
    ASSERT_EQ(display_->QueryInterface(IID_IDisplayWindow, reinterpret_cast<void**>(&binding)), S_OK);
    ASSERT_EQ(binding->Initialize(window_, 0, nullptr, 0, 640, 480), S_OK);
    binding->Release();
    ASSERT_EQ(CreateObjectByClsid(CLSID_BinBrowserControl, IID_IBinBrowserControl, reinterpret_cast<void**>(&browser_)),
              S_OK);
    const RECT rect{0, 0, 640, 480};
    ASSERT_EQ(browser_->Init(display_, &rect, &events_), S_OK);
    ASSERT_EQ(browser_->SetRect(&rect), S_OK);
  }
  void TearDown() override {
    browser_->Release();
    display_->Release();
    DestroyWindow(window_);
    CoUninitialize();
  }

  // Opens a folder by its full path and reads it.
  void Open(const char* path) {
    INamespaceFolder* drives = nullptr;
    ASSERT_EQ(CreateObjectByClsid(CLSID_FolderNode, IID_INamespaceFolder, reinterpret_cast<void**>(&drives)), S_OK);
    INamespaceFolder* node = nullptr;
    ASSERT_EQ(drives->OpenChild(&node, path), S_OK);
    drives->Release();
    ASSERT_EQ(browser_->OpenChild(node), S_OK);
    node->Release();
    ASSERT_EQ(browser_->Rescan(), S_OK);
  }
  BinItem* Item(LONG index) {
    IBinPiconLoader* folder = nullptr;
    EXPECT_EQ(browser_->GetCurrentFolder(&folder), S_OK);
    IBinItem* item = nullptr;
    folder->FindItemByIndex(&item, index);
    folder->Release();
    if (item != nullptr) item->Release();  // the folder keeps it
    return static_cast<BinItem*>(item);
  }
  std::string Names() {
    std::string names;
    for (LONG i = 1;; ++i) {
      BinItem* item = Item(i);
      if (item == nullptr) return names;
      if (!names.empty()) names += ' ';
      names += item->name;
    }
  }
  // Ticks until every picture item has its picon (the loader runs on its own thread).
  bool PiconsLoaded() {
    for (int i = 0; i < 3000; ++i) {
      browser_->Tick();
      norv::desktop::run_until_idle();
      bool all = true;
      for (LONG index = 1; BinItem* item = Item(index); ++index)
        if (item->Has(kItemPictureType) && item->Has(kItemClassPicture)) all = false;
      if (all) return true;
      Sleep(5);
    }
    return false;
  }

  fs::path drive_;
  fs::path outside_;  // E:, where drags from outside come from
  HWND window_ = nullptr;
  IDisplayView* display_ = nullptr;
  IBinBrowserControl* browser_ = nullptr;
  Events events_;
};

TEST_F(BrowserTest, ReadsAFolderIntoCellsAndLoadsPicons) {
  Open("D:\\pics");
  BinBrowserState state{};
  ASSERT_EQ(browser_->GetState(&state), S_OK);
  EXPECT_EQ(state.items, 5);
  EXPECT_EQ(state.folderItems, 1);
  EXPECT_EQ(state.folders, 1);
  EXPECT_EQ(state.position, 1);
  EXPECT_EQ(events_.added, 5);
  EXPECT_EQ(events_.opened, 1);
  EXPECT_EQ(Names(), "sub a.bmp b.bmp c.bmp notes.txt");
  ASSERT_TRUE(PiconsLoaded());
  BinItem* a = Item(2);
  EXPECT_EQ(a->picture.width, 64);
  EXPECT_NE(a->record.view, nullptr);
  EXPECT_NE(a->cell, nullptr);
  EXPECT_EQ(a->Select(), S_OK);
  EXPECT_EQ(a->Select(), 1);
  EXPECT_EQ(events_.selected, 1);
}

TEST_F(BrowserTest, HistoryAndGoingUp) {
  Open("D:\\pics");
  EXPECT_EQ(browser_->GoBack(), E_FAIL);
  ASSERT_EQ(browser_->GoUp(), S_OK);
  ASSERT_EQ(browser_->Rescan(), S_OK);
  std::string padded = " ";
  padded += Names() + " ";
  EXPECT_NE(padded.find(" pics "), std::string::npos) << Names();
  BinBrowserState state{};
  browser_->GetState(&state);
  EXPECT_EQ(state.folders, 2);
  EXPECT_EQ(state.position, 2);
  ASSERT_EQ(browser_->GoBack(), S_OK);
  ASSERT_EQ(browser_->Rescan(), S_OK);
  EXPECT_EQ(Names(), "sub a.bmp b.bmp c.bmp notes.txt");
  // What the cells of the folder left behind report does not reach the items read again.
  EXPECT_TRUE(PiconsLoaded());
  IBinPiconLoader* forward[4] = {};
  LONG count = 4;
  ASSERT_EQ(browser_->GetForward(forward, &count), S_OK);
  ASSERT_EQ(count, 1);
  forward[0]->Release();
  ASSERT_EQ(browser_->GoForward(), S_OK);
  EXPECT_EQ(browser_->GoForward(), E_FAIL);
  ASSERT_EQ(browser_->ClearHistory(), S_OK);
  EXPECT_EQ(browser_->Rescan(), E_FAIL);
}

TEST_F(BrowserTest, SortKeyAndViewKindWithTheFolderOpen) {
  Open("D:\\pics");
  BinBrowserSettings settings{};
  settings.mask = BIN_SET_SORT_KEY;
  settings.sortKey = 3;  // extension
  ASSERT_EQ(browser_->SetSettings(&settings), S_OK);
  EXPECT_EQ(Names(), "sub a.bmp b.bmp c.bmp notes.txt");
  ASSERT_EQ(browser_->SetFlags(BIN_OPTION_REVERSE, 0), S_OK);
  EXPECT_EQ(Names(), "sub notes.txt c.bmp b.bmp a.bmp");
  settings.mask = BIN_SET_VIEW_KIND;
  settings.viewKind = 1;
  ASSERT_EQ(browser_->SetSettings(&settings), S_OK);
  browser_->Tick();
  BinItem* first = Item(2);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(first->record.view, nullptr);
  // A file detail row is as wide as the strip.
  EXPECT_EQ(first->record.width, 64 + 562);
}

TEST_F(BrowserTest, WatchRereadsTheFolderWhenItChanges) {
  Open("D:\\pics");
  browser_->Tick();
  norv::test::write_file(drive_ / "pics" / "d.bmp", bmp(8, 8, 0x20));
  BinBrowserState state{};
  for (int i = 0; i < 3000; ++i) {
    browser_->Tick();
    browser_->GetState(&state);
    if (state.items == 6) break;
    Sleep(5);
  }
  EXPECT_EQ(state.items, 6);
}

TEST_F(BrowserTest, TipShowsOnTheTenthTickAtRest) {
  ASSERT_EQ(browser_->SetFlags(BIN_OPTION_INFO_TIPS, 0), S_OK);
  Open("D:\\pics");
  ASSERT_TRUE(PiconsLoaded());
  BinItem* notes = Item(5);
  ASSERT_NE(notes, nullptr);
  BinCellRect rect{};
  notes->cell->GetRect(&rect);
  ASSERT_EQ(browser_->HandleMouse(rect.left + 10, rect.top + 10, 0), S_OK);
  auto tip_shown = [&] {
    IDisplaySprite* sprite = nullptr;
    display_->SpriteFromPointInLayer(3, &sprite, rect.left + 5, rect.top + 5);
    return sprite != nullptr;
  };
  browser_->Tick();  // the move is noted
  for (int i = 0; i < 9; ++i) {
    browser_->Tick();
    EXPECT_FALSE(tip_shown()) << i;
  }
  browser_->Tick();
  EXPECT_TRUE(tip_shown());
}

// The loader threads of two folders run while the window thread scrolls, re-sorts and closes
// folders (also under ThreadSanitizer).
class ControlThreads : public BrowserTest {};

TEST_F(ControlThreads, LoadersRunWhileTheWindowThreadWorks) {
  for (int i = 0; i < 24; ++i) {
    const std::string name = std::string("m").append(std::to_string(i)).append(".bmp");
    norv::test::write_file(drive_ / "pics" / "sub" / name, bmp(32 + i, 24, std::uint8_t(i * 9)));
  }
  for (int round = 0; round < 3; ++round) {
    Open("D:\\pics\\sub");
    browser_->Tick();
    Open("D:\\pics");
    BinBrowserSettings settings{};
    settings.mask = BIN_SET_SORT_KEY;
    settings.sortKey = round % 2 == 0 ? 2 : 1;
    browser_->SetSettings(&settings);
    browser_->ScrollTo(0, 40);
    browser_->Tick();
    ASSERT_EQ(browser_->GoBack(), S_OK);
    ASSERT_EQ(browser_->Rescan(), S_OK);
    browser_->ScrollTo(0, 0);
    browser_->Tick();
    browser_->Close();
  }
  ASSERT_EQ(browser_->Rescan(), S_OK);
  EXPECT_TRUE(PiconsLoaded());
}

// The pointer on the cells: a click selects only that item, toggling deselects on release, a
// range from 5 to 9, back to 7 and on to 3, and a double click on a folder item opens it.
class PointerTest : public BrowserTest {
 protected:
  void SetUp() override {
    BrowserTest::SetUp();
    for (int i = 0; i < 12; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, "p%02d.txt", i);
      norv::test::write_file(drive_ / "pics" / name, "x");
    }
    Open("D:\\pics");
  }
  // A point on an item's caption band (the look's pictures are empty here), in window
  // coordinates.
  POINT At(LONG index) {
    BinCellRect rect{};
    Item(index)->cell->GetRect(&rect);
    BinFlowInfo info{};
    browser_->GetInfo(&info);
    return {rect.left + info.scrollX + 10, rect.top + info.scrollY + 40};
  }
  void Click(LONG index, DWORD modifiers = 0) {
    const POINT p = At(index);
    browser_->HandleMouse(p.x, p.y, 0x01 | modifiers);
    browser_->HandleMouse(p.x, p.y, 0x05 | modifiers);
  }
  std::string Selected() {
    std::string indices;
    for (LONG i = 1; BinItem* item = Item(i); ++i) {
      if (!item->Has(kItemSelected)) continue;
      if (!indices.empty()) indices += ' ';
      indices += std::to_string(i);
    }
    return indices;
  }
};

TEST_F(PointerTest, ClicksTogglesAndRanges) {
  Click(4);
  EXPECT_EQ(Selected(), "4");
  Click(6, 0x40);
  EXPECT_EQ(Selected(), "4 6");
  Click(6, 0x40);
  EXPECT_EQ(Selected(), "4");
  Click(5);
  EXPECT_EQ(Selected(), "5");
  Click(9, 0x20);
  EXPECT_EQ(Selected(), "5 6 7 8 9");
  Click(7, 0x20);
  EXPECT_EQ(Selected(), "5 6 7");
  Click(3, 0x20);
  EXPECT_EQ(Selected(), "3 4 5");
}

TEST_F(PointerTest, RubberBandSelectsWhatItMeets) {
  LONG count = 1;
  while (Item(count + 1) != nullptr) ++count;
  browser_->HandleMouse(630, 470, 0x01);
  browser_->HandleMouse(620, 460, 0);
  EXPECT_EQ(Selected(), "");
  browser_->HandleMouse(2, 2, 0);
  std::string all;
  for (LONG i = 1; i <= count; ++i) {
    if (i > 1) all += ' ';
    all += std::to_string(i);
  }
  EXPECT_EQ(Selected(), all);
  const POINT first = At(1);
  browser_->HandleMouse(first.x + 200, first.y + 100, 0);
  EXPECT_EQ(Selected().find("1 "), std::string::npos);
  browser_->HandleMouse(620, 460, 0);
  EXPECT_EQ(Selected(), "");
  browser_->HandleMouse(620, 460, 0x05);
  IDisplaySprite* band = nullptr;
  display_->SpriteFromPointInLayer(10, &band, 622, 462);
  EXPECT_EQ(band, nullptr);
}

TEST_F(PointerTest, DoubleClickOpensAFolderItem) {
  const POINT p = At(1);  // "sub", the folder item
  browser_->HandleMouse(p.x, p.y, 0x01);
  browser_->HandleMouse(p.x, p.y, 0x09);
  BinBrowserState state{};
  ASSERT_EQ(browser_->GetState(&state), S_OK);
  EXPECT_EQ(state.folders, 2);
  EXPECT_EQ(events_.opened, 2);
}

// Drags on the cells: into a folder item, onto a file of the same type (a replace asked first,
// and one made to fail keeps the target), between items (the manual order), and drags from
// outside (copies stop at an existing file, links are shortcuts).
class DragTest : public PointerTest {
 protected:
  struct Answer final : Events {
    LONG Ask(BinQuestion* question) override {
      asked.emplace_back(question->text);
      question->answer = yes;
      return 0;
    }
    LONG yes = 1;
    std::vector<std::string> asked;
  };
  void SetUp() override {
    PointerTest::SetUp();
    browser_->SetEventSink(&answer_);
  }
  LONG IndexOf(const char* name) {
    for (LONG i = 1; BinItem* item = Item(i); ++i)
      if (std::string(item->name) == name) return i;
    return 0;
  }
  // Presses on one item's caption, drags to another's and releases there.
  void Drag(LONG from, LONG to, POINT offset = {0, 0}) {
    const POINT a = At(from);
    POINT b = At(to);
    b.x += offset.x;
    b.y += offset.y;
    browser_->HandleMouse(a.x, a.y, 0x01);
    browser_->HandleMouse(a.x + 6, a.y + 6, 0);
    browser_->HandleMouse(b.x, b.y, 0);
    browser_->HandleMouse(b.x, b.y, 0x05);
  }
  Answer answer_;
};

TEST_F(DragTest, IntoAFolderItemMovesTheFile) {
  Drag(IndexOf("notes.txt"), IndexOf("sub"));
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "sub" / "notes.txt"));
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "notes.txt"));
}

TEST_F(DragTest, OntoAFileOfTheSameTypeReplacesItAfterAsking) {
  ASSERT_EQ(browser_->SetFlags(BIN_OPTION_SAME_TYPE_TARGETS, 0), S_OK);
  norv::test::write_file(drive_ / "pics" / "p00.txt", "zero");
  norv::test::write_file(drive_ / "pics" / "p01.txt", "one");
  answer_.yes = 0;
  Drag(IndexOf("p00.txt"), IndexOf("p01.txt"));
  ASSERT_EQ(answer_.asked.size(), 1u);
  EXPECT_EQ(answer_.asked[0], "Are you sure that you want Replace\n \"D:\\pics\\p01.txt\"");
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "p01.txt"), "one");
  // A replace that cannot finish keeps the target byte for byte.
  answer_.yes = 1;
  fs::create_directories(drive_ / "pics" / "p01.txt.~replace" / "busy");
  Drag(IndexOf("p00.txt"), IndexOf("p01.txt"));
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "p01.txt"), "one");
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "p00.txt"), "zero");
  fs::remove_all(drive_ / "pics" / "p01.txt.~replace");
  Drag(IndexOf("p00.txt"), IndexOf("p01.txt"));
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "p01.txt"), "zero");
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "p00.txt"));
}

TEST_F(DragTest, BetweenItemsGivesThemPrioritiesAfterTheMark) {
  ASSERT_EQ(browser_->SetFlags(BIN_OPTION_INSERTION_MARK, 0), S_OK);
  BinBrowserSettings settings{};
  settings.mask = BIN_SET_SORT_KEY;
  settings.sortKey = 5;
  ASSERT_EQ(browser_->SetSettings(&settings), S_OK);
  LONG last = 1;
  while (Item(last + 1) != nullptr) ++last;
  const std::string lastName = Item(last)->name;
  const float lastPriority = Item(last)->priority;
  const std::vector<std::string> dragged = {Item(3)->name, Item(4)->name, Item(5)->name};
  Click(3);
  Click(5, 0x20);
  ASSERT_EQ(Selected(), "3 4 5");
  // The right end of the last cell: the mark goes after it.
  Drag(3, last, {50, 0});
  EXPECT_EQ(Item(last - 3)->name, lastName);
  for (int i = 0; i < 3; ++i) {
    BinItem* item = Item(last - 2 + i);
    EXPECT_EQ(item->name, dragged[std::size_t(i)]);
    EXPECT_FLOAT_EQ(item->priority, lastPriority + 0.75f * float(i + 1));
  }
}

TEST_F(DragTest, ManualOrderSurvivesClosingAndReopening) {
  ASSERT_EQ(browser_->SetFlags(BIN_OPTION_INSERTION_MARK, 0), S_OK);
  BinBrowserSettings settings{};
  settings.mask = BIN_SET_SORT_KEY;
  settings.sortKey = 5;
  ASSERT_EQ(browser_->SetSettings(&settings), S_OK);
  LONG last = 1;
  while (Item(last + 1) != nullptr) ++last;
  Click(3);
  Drag(3, last, {50, 0});
  const std::string order = Names();
  ASSERT_EQ(browser_->Close(), S_OK);
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", "-c",
                                  "import olefile, sys\n"
                                  "ole = olefile.OleFileIO(sys.argv[1])\n"
                                  "for e in sorted(ole.listdir(streams=True, storages=False)):\n"
                                  "    print('/'.join(e))\n",
                                  (drive_ / "Program Files/Norv/Cache/Icons").string()},
                                 &listing),
            0)
      << "python3-olefile is needed";
  EXPECT_NE(listing.find("root/pics/PIC2_HEADER\n"), std::string::npos) << listing;
  EXPECT_NE(listing.find("root/pics/PIC2_PRIORITYDATA\n"), std::string::npos) << listing;
  ASSERT_EQ(browser_->Rescan(), S_OK);
  EXPECT_EQ(Names(), order);
}

TEST_F(DragTest, HeldNearTheBottomScrollsEveryFourthTick) {
  // A narrow area: the cells run down past the window's bottom.
  const RECT narrow{0, 0, 150, 480};
  ASSERT_EQ(browser_->SetRect(&narrow), S_OK);
  Click(1);
  const POINT a = At(1);
  browser_->HandleMouse(a.x, a.y, 0x01);
  browser_->HandleMouse(a.x + 6, a.y + 6, 0);
  browser_->HandleMouse(100, 470, 0);
  BinFlowInfo info{};
  browser_->GetInfo(&info);
  const LONG before = info.scrollY;
  browser_->Tick();  // the first round only notes the pointer in the band
  browser_->GetInfo(&info);
  EXPECT_EQ(info.scrollY, before);
  for (int i = 0; i < 4; ++i) browser_->Tick();
  browser_->GetInfo(&info);
  EXPECT_LT(info.scrollY, before);
  EXPECT_GE(info.scrollY, before - 48);
  browser_->HandleMouse(100, 470, 0x05);
}

TEST_F(DragTest, FromOutsideCopiesStopAtAnExistingFileAndLinksAreShortcuts) {
  norv::test::write_file(outside_ / "one.txt", "1");
  norv::test::write_file(outside_ / "notes.txt", "other notes");
  norv::test::write_file(outside_ / "two.txt", "2");
  const std::string sources = std::string("E:\\one.txt") + '\0' + "E:\\notes.txt" + '\0' + "E:\\two.txt" + '\0';
  const char* handle = nullptr;
  ASSERT_EQ(browser_->BeginExternalDrag(&handle, sources.data(), LONG(sources.size())), S_OK);
  ASSERT_EQ(browser_->ExternalDragOver(0, 630, 470), S_OK);
  EXPECT_NE(browser_->ExternalDrop(0, 1), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "one.txt"));
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "notes.txt"), "some notes");
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "two.txt"));
  ASSERT_EQ(browser_->ExternalDrop(0, 3), S_OK);
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "two.txt.lnk"));
  EXPECT_TRUE(fs::exists(drive_ / "pics" / "one.txt.lnk"));
  EXPECT_EQ(browser_->EndExternalDrag(), S_OK);
}

}  // namespace
}  // namespace binsrv
