// Items beyond plain files: shortcuts to a folder and broken ones, a re-sort and the reverse flag
// after the listing, the filter, an item's picture in the caller's size, new folders and a
// failed delete.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norv/utf16.h"
#include "tests/support/browser_fixture.h"
#include "win/shlobj.h"
#include "win/storage.h"

namespace {

using rvx::test::BrowserFixture;
namespace fs = std::filesystem;

class BrowserItems : public BrowserFixture {
 protected:
  // A shortcut file at `link` (Windows path) to `target`.
  void shortcut(const std::string& link, const std::string& target) {
    IShellLinkA* shell = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                               reinterpret_cast<void**>(&shell)),
              S_OK);
    IPersistFile* file = nullptr;
    ASSERT_EQ(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)), S_OK);
    EXPECT_EQ(shell->SetPath(target.c_str()), S_OK);
    const std::u16string wide = norv::platform::utf16_from_utf8(link);
    EXPECT_EQ(file->Save(reinterpret_cast<LPCOLESTR>(wide.c_str()), TRUE), S_OK);
    file->Release();
    shell->Release();
  }
};

TEST_F(BrowserItems, AShortcutToAFolderOpensItsTargetAndABrokenOneStaysAFile) {
  folder("bin");
  file("far/away/inside.txt");
  shortcut("D:\\bin\\to far.lnk", "D:\\far\\away");
  file("gone/x.txt");
  shortcut("D:\\bin\\broken.lnk", "D:\\gone\\x.txt");
  fs::remove_all(drive_ / "gone");
  open("D:\\bin");
  // The picon pass resolves shortcuts; once more on this thread so that it is done.
  ASSERT_EQ(browser_->ScanFolder(BIN_SCAN_PICONS), S_OK);
  char path[MAX_PATH] = "";
  ASSERT_EQ(browser_->GetItemPath(item("to far.lnk"), path), S_OK);
  EXPECT_STREQ(path, "D:\\far\\away");
  ASSERT_EQ(browser_->GetItemPath(item("broken.lnk"), path), S_OK);
  EXPECT_STREQ(path, "D:\\bin\\broken.lnk");
  const POINT broken = centre("broken.lnk");
  browser_->HandleMessage(broken.x, broken.y, BIN_EVENT_LEFT | BIN_EVENT_DOUBLE);
  EXPECT_EQ(sink_.Take(), std::vector<std::string>{"item opened broken.lnk"});
  const POINT link = centre("to far.lnk");
  browser_->HandleMessage(link.x, link.y, BIN_EVENT_LEFT | BIN_EVENT_DOUBLE);
  EXPECT_EQ(current_folder(), "D:\\far\\away\\");
  EXPECT_EQ(names(), std::vector<std::string>{"inside.txt"});
}

TEST_F(BrowserItems, ChangingTheOrderAfterTheListingReLaysTheTiles) {
  file("bin/apple.jpg");
  file("bin/avocado.jpg");
  file("bin/banana.jpg");
  open("D:\\bin");
  ASSERT_EQ(names(), (std::vector<std::string>{"apple.jpg", "avocado.jpg", "banana.jpg"}));
  // The reverse flag re-sorts at once, over the whole list.
  ASSERT_EQ(browser_->SetFlags(BIN_REVERSE), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"banana.jpg", "avocado.jpg", "apple.jpg"}));
  BinItemPosition position{};
  browser_->GetItemPosition(item("banana.jpg"), &position);
  EXPECT_EQ(position.x, 2) << "the first in the new order has the first place";
  BinItem* first = nullptr;
  ASSERT_EQ(browser_->FindItemByNumber(&first, 0), S_OK);
  EXPECT_EQ(first, item("banana.jpg"));
  // A new scan keeps the order within first-character groups.
  ASSERT_EQ(browser_->StartScan(), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"avocado.jpg", "apple.jpg", "banana.jpg"}));
  ASSERT_EQ(browser_->ClearFlags(BIN_REVERSE), S_OK);
  EXPECT_EQ(names(), (std::vector<std::string>{"apple.jpg", "avocado.jpg", "banana.jpg"}));
  // First numbers start where the options say.
  BinBrowserOptions options{};
  options.mask = BIN_OPT_FIRST_NUMBER;
  options.firstNumber = 5;
  ASSERT_EQ(browser_->SetOptions(&options), S_OK);
  ASSERT_EQ(browser_->FindItemByNumber(&first, 5), S_OK);
  EXPECT_EQ(first, item("apple.jpg"));
}

TEST_F(BrowserItems, AFilterHidesFilesAndStartsTheScan) {
  folder("bin/sub");
  file("bin/a.jpg");
  file("bin/b.jpg");
  open("D:\\bin");
  BinBrowserOptions options{};
  options.mask = BIN_OPT_FILTER;
  options.filter = [](BinItem*, LONG_PTR) -> LONG { return 1; };
  ASSERT_EQ(browser_->SetOptions(&options), S_OK);
  EXPECT_FALSE(sink_.Take().empty()) << "the scan reported its opening";
  BinItem* visible = item("sub");
  EXPECT_EQ(browser_->GetNextVisibleItem(&visible), BIN_E_NO_ITEM);
  BinItem* numbered = nullptr;
  browser_->FindItemByNumber(&numbered, 1);
  EXPECT_EQ(numbered, nullptr) << "only the folder has a tile";
}

TEST_F(BrowserItems, AnItemsPictureInTheCallersSize) {
  file("bin/song.wav", "not a sound");
  open("D:\\bin");
  std::vector<BYTE> bits(32 * 24 * 3, 0);
  ZxrSurface record{bits.data(), ZXR_FORMAT_RGB24, 32 * 3, 32, 24};
  // No picon for a sound: the look's audio picture, resampled into the record.
  ASSERT_EQ(browser_->GetItemPicture(item("song.wav"), &record, 0), S_OK);
  int lit = 0;
  for (const BYTE b : bits) lit += b != 0;
  EXPECT_GT(lit, 100);
  EXPECT_EQ(browser_->GetItemPicture(nullptr, &record, 0), -1);
}

TEST_F(BrowserItems, NewFoldersAndAFailedDelete) {
  folder("bin");
  open("D:\\bin");
  ASSERT_EQ(browser_->CreateFolder("D:\\bin\\made"), S_OK);
  EXPECT_TRUE(fs::is_directory(drive_ / "bin/made"));
  EXPECT_EQ(browser_->CreateFolder("D:\\bin\\made"), BIN_E_CREATE_FOLDER);
  EXPECT_TRUE(tick_until_listed("made"));
  std::vector<std::string> boxes;
  norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& caption, UINT) {
    boxes.push_back(caption + ": " + text);
    return caption == "Delete Failed" ? IDOK : IDYES;
  });
  BinItem* made = item("made");
  fs::remove_all(drive_ / "bin/made");
  EXPECT_EQ(browser_->DeleteItem(made), -1);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().rfind("Delete Failed: Delete was unable to complete. Error Code[", 0), 0u) << boxes.back();
}

// A host that lists the folder again whenever the selection leaves an item.
class RelistingSink : public rvx::test::RecordingSink {
 public:
  LONG OnItemDeselected(BinItem* item) override {
    RecordingSink::OnItemDeselected(item);
    return browser->StartScan();
  }
};

TEST_F(BrowserItems, AHostMayListAgainFromItsReports) {
  file("bin/a.jpg");
  file("bin/b.jpg");
  open("D:\\bin");
  RelistingSink relisting;
  relisting.browser = browser_;
  ASSERT_EQ(browser_->SetEventSink(&relisting), S_OK);
  const POINT a = centre("a.jpg");
  const POINT b = centre("b.jpg");
  browser_->HandleMessage(a.x, a.y, BIN_EVENT_LEFT);
  browser_->HandleMessage(a.x, a.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  // The click on b deselects a; the new listing replaces both items before b would be selected.
  browser_->HandleMessage(b.x, b.y, BIN_EVENT_LEFT);
  browser_->HandleMessage(b.x, b.y, BIN_EVENT_LEFT | BIN_EVENT_UP);
  const auto events = relisting.Take();
  ASSERT_GE(events.size(), 2u);
  EXPECT_EQ(events[0], "selected a.jpg");
  EXPECT_EQ(events[1], "deselected a.jpg");
  EXPECT_EQ(names(), (std::vector<std::string>{"a.jpg", "b.jpg"}));
  ASSERT_EQ(browser_->SetEventSink(&sink_), S_OK);
}

}  // namespace
