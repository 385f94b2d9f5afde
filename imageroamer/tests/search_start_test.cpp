// The search button: the panel offered with the drive's folders, no search without a format,
// a search on its own thread ending with the results question (or the failure message with its
// code), and the stop question while a search runs. The panel is played by the test.
#include <gtest/gtest.h>

#include <chrono>

#include "roamer_fixture.h"
#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "search/format_list.h"
#include "win/timing.h"

namespace imageroamer::test {
namespace {

// Drives the browser's search button through its window and checks the settings, message boxes,
// folder and shortcuts that follow. The first fixture swaps the message box for a recorder that
// returns answer_, and Choose swaps the panel for a function that fills in the choice. The derived
// fixture leaves the panel in place and works it from an idle hook, because the click on the
// search cell does not return until the panel has closed. Tests that start a search must call
// WaitForTheSearch before they look at its boxes or shortcuts.
class RoamerSearch : public RoamerFixture {
 protected:
  void SetUp() override {
    RoamerFixture::SetUp();
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string& caption, UINT) {
      // The lock lets a box be shown from another thread than the one calling Boxes(). answer_ is
      // read when the box appears, so a test can change it between two clicks.
      std::lock_guard guard(lock_);
      boxes_.push_back(caption + ": " + text);
      return answer_;
    });
  }
  // The panel as a user fills it in.
  void Choose(std::uint32_t mask, const std::string& start, const std::string& results, int result) {
    // The arguments are captured by copy because the function runs later, on the click, when the
    // references passed to Choose may be gone.
    app_.run_search_panel = [=, this](HWND, const std::string&, SearchChoice* choice) {
      // Taken before the choice is overwritten below, so it holds what the browser offered and not
      // what the test chose.
      offered_ = choice->start + " | " + choice->results;
      EXPECT_TRUE(app_.search_panel_open);
      choice->mask = mask;
      choice->start = start;
      choice->results = results;
      choice->result = result;
      return 0;
    };
  }
  // Serves the window until the search has reported.
  void WaitForTheSearch() {
    // At most 60000 rounds with 5 ms of sleep, so a search that hangs fails after about five
    // minutes. The messages have to be served in each round, and the second look at the flag
    // spares a sleep once the search has ended.
    for (int i = 0; i < 60000 && app_.searching; ++i) {
      norv::desktop::run_until_idle();
      if (app_.searching) Sleep(5);
    }
    // A failed assertion only leaves this helper; the calling test goes on with its own checks.
    ASSERT_FALSE(app_.searching);
  }
  std::vector<std::string> Boxes() {
    std::lock_guard guard(lock_);
    return boxes_;
  }

  std::mutex lock_;
  std::vector<std::string> boxes_;
  int answer_ = IDYES;
  std::string offered_;
};

// The panel ends with Search but with mask 0, so no thread is started. The start folder is kept in
// the settings all the same.
TEST_F(RoamerSearch, NoFormatStartsNoSearchAndTheButtonComesBack) {
  fs::create_directories(drive_ / "P");
  Choose(0, "D:\\P", "D:\\res", kPanelSearch);
  Start("D:\\P");
  ClickCell(app_.nav_strip, kNavSearch);
  EXPECT_EQ(offered_, "D:\\ | D:\\results\\") << "the drive's folders are offered";
  EXPECT_FALSE(app_.searching);
  EXPECT_FALSE(app_.search_thread.joinable());
  EXPECT_FALSE(app_.search_panel_open);
  EXPECT_EQ(app_.nav_strip.target(kNavSearch), kCellFollows);
  EXPECT_TRUE(IsWindowVisible(app_.bin_window));
  EXPECT_EQ(std::string(app_.settings.data.search_start), "D:\\P");
}

TEST_F(RoamerSearch, APanelThatCannotBeMadeLeavesTheButtonNormal) {
  // Returns -1 where Choose returns 0, and leaves the choice untouched.
  app_.run_search_panel = [](HWND, const std::string&, SearchChoice*) { return -1; };
  Start("D:\\");
  ClickCell(app_.nav_strip, kNavSearch);
  EXPECT_FALSE(app_.searching);
  EXPECT_FALSE(app_.search_panel_open);
  EXPECT_EQ(app_.nav_strip.target(kNavSearch), kCellFollows);
}

// Mask 0x2 stands for both .jpeg and .jpg, so the two pictures give a.lnk and b.lnk. With answer_
// left at IDYES the browser moves to the results folder.
TEST_F(RoamerSearch, ASearchRunsOnItsThreadAndOffersItsResults) {
  MakePicture(drive_ / "tree" / "a.jpg");
  MakePicture(drive_ / "tree" / "deep" / "b.jpeg");
  Choose(0x2, "D:\\tree\\\\", "D:\\res\\", kPanelSearch);
  Start("D:\\tree");
  ClickCell(app_.nav_strip, kNavSearch);
  // The settings are checked before the wait: they are already stored when the click returns,
  // whatever the search does later.
  EXPECT_EQ(std::string(app_.settings.data.search_start), "D:\\tree") << "trailing backslashes removed";
  EXPECT_EQ(std::string(app_.settings.data.search_results), "D:\\res");
  EXPECT_EQ(app_.settings.data.format_mask, 0x2u);
  WaitForTheSearch();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Search Result: Would you like to view the search results now?"});
  EXPECT_EQ(Folder(), "D:\\res\\");
  EXPECT_TRUE(fs::exists(drive_ / "res" / "a.lnk"));
  EXPECT_TRUE(fs::exists(drive_ / "res" / "b.lnk"));
  EXPECT_EQ(app_.nav_strip.target(kNavSearch), kCellFollows);
}

// The start folder does not exist, which may be reported as code 2 (file not found) or 3 (path not
// found). Although answer_ is IDYES, the browser stays in its folder, since the results question
// is never put.
TEST_F(RoamerSearch, AFailedSearchShowsItsCodeAndNoResultsQuestion) {
  fs::create_directories(drive_ / "P");
  Choose(0x2, "D:\\missing", "D:\\res", kPanelSearch);
  Start("D:\\P");
  ClickCell(app_.nav_strip, kNavSearch);
  WaitForTheSearch();
  const std::vector<std::string> boxes = Boxes();
  // Must stop the test when it fails, because boxes[0] is read next.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0] == "Search Failed: Search was unable to complete. Error Code[2]" ||
              boxes[0] == "Search Failed: Search was unable to complete. Error Code[3]")
      << boxes[0];
  EXPECT_EQ(Folder(), "D:\\P\\");
}

// No search thread runs here: the flag is set by hand, so only the question and its effect are
// tested. No leaves stop_search false, Yes sets it, and both clicks show the same box.
TEST_F(RoamerSearch, TheStopQuestionSetsTheStopFlagWhileASearchRuns) {
  Start("D:\\");
  app_.searching = true;
  app_.stop_strip.SetTarget(0, 0);
  answer_ = IDNO;
  ClickCell(app_.stop_strip, 0);
  EXPECT_FALSE(app_.stop_search);
  answer_ = IDYES;
  ClickCell(app_.stop_strip, 0);
  EXPECT_TRUE(app_.stop_search);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"Search: Do you want to stop the current search?",
                                               "Search: Do you want to stop the current search?"}));
  // No thread will clear the flag, so the test does it before the fixture is torn down.
  app_.searching = false;
}

}  // namespace
}  // namespace imageroamer::test

namespace imageroamer::test {
namespace {

// The texts of the search panel's controls in the order they are added.
std::vector<std::string> PanelTexts() {
  // The order gives the control indexes used below: 0 is the heading, format i has its toggle at 1
  // + 2i and its label at 2 + 2i. With fourteen formats the text boxes are 30 and 32, Search is
  // 33, Cancel is 34, and the total is 35.
  std::vector<std::string> texts{"Choose which types of pictures you wish to search for:"};
  for (const SearchFormat& format : kSearchFormats) {
    texts.emplace_back(format.button);
    texts.emplace_back(format.label);
  }
  for (const char* text : {"Enter the path to begin the search at:", "", "Enter the folder to store the resulting shortcuts in:",
                           "", "Search", "Cancel"})
    texts.emplace_back(text);
  return texts;
}

class RoamerSearchPanel : public RoamerSearch {
 protected:
  void TearDown() override {
    // The hook holds this fixture's address, so it is removed before the base class tears the
    // browser down.
    norv::desktop::set_idle_hook({});
    RoamerSearch::TearDown();
  }
  // A click in the middle of the panel's control `index` (in the order they were added).
  static void ClickControl(INorvPanel* panel, long index) {
    // The panel hands out a reference, which is released before the click, since the click may
    // close the panel.
    INorvControl* control = nullptr;
    ASSERT_EQ(panel->GetPanelValue(4104, index, &control), S_OK);
    RECT place{};
    ASSERT_EQ(control->GetRect(&place), S_OK);
    control->Release();
    const int x = (place.left + place.right) / 2, y = (place.top + place.bottom) / 2;
    norv::desktop::mouse_move(x, y);
    norv::desktop::mouse_down(x, y);
    norv::desktop::mouse_up(x, y);
  }
  // Acts inside the panel's loop, with the panel: each act once, in turn, when the loop has taken
  // what the one before injected (a control reads the pointer's place when its button comes up).
  using PanelAct = std::function<void(HWND window, INorvPanel* panel)>;
  void WhenThePanelIsOpen(PanelAct act) {
    // Starts a new list, and the new hook counts from 0 again. Call this before
    // ThenWhenThePanelIsIdle, and both before the click that opens the panel.
    acts_ = {std::move(act)};
    norv::desktop::set_idle_hook([this, done = std::size_t{0}](const norv::desktop::IdleLoop& loop) mutable {
      // Nothing is done at depth 0 or once the acts are used up, so the hook can stay installed
      // after the panel has closed.
      if (done == acts_.size() || loop.depth == 0) return;
      HWND window = FindWindowExA(app_.main_window, nullptr, "ctlkit search", "ctlkit search");
      if (window == nullptr) return;
      // The counter moves on before the act runs, so an act that makes the loop idle again does
      // not start itself a second time. The hook reads acts_ through the fixture, so acts added
      // after it was installed are found too.
      acts_[done++](window, static_cast<INorvPanel*>(GetPropA(window, "INorvPanel*")));
    });
  }
  void ThenWhenThePanelIsIdle(PanelAct act) { acts_.push_back(std::move(act)); }
  std::vector<PanelAct> acts_;
};

TEST_F(RoamerSearchPanel, ItsControlsComeInOrderAndClosingItKeepsTheProgramRunning) {
  fs::create_directories(drive_ / "P");
  Start("D:\\P");
  std::vector<std::string> texts;
  std::vector<long> types;
  WhenThePanelIsOpen([&](HWND window, INorvPanel* panel) {
    ASSERT_NE(panel, nullptr);
    RECT place{};
    GetWindowRect(window, &place);
    EXPECT_EQ(place.right - place.left, 356);
    EXPECT_EQ(place.bottom - place.top, 364);
    // Runs until the panel has no control at the index, so the number of controls is found here
    // and compared with 35 afterwards.
    for (long i = 0;; ++i) {
      INorvControl* control = nullptr;
      if (panel->GetPanelValue(4104, i, &control) != S_OK || control == nullptr) break;
      char text[300]{};
      if (control->GetType() == ctlkit::kTypeStringBox)
        control->GetText(text, sizeof text);
      else
        control->GetAttribute(ctlkit::kAttrText, text);
      texts.emplace_back(text);
      types.push_back(control->GetType());
      control->Release();
    }
    // Closed from outside, as a navigation button closes it.
    PostMessageA(window, WM_CLOSE, 0, 0);
  });
  ClickCell(app_.nav_strip, kNavSearch);
  std::vector<std::string> wanted = PanelTexts();
  // PanelTexts has empty strings for the two text boxes; here they show the offered folders. Of 35
  // texts, 35 - 5 = 30 is the start path and 35 - 3 = 32 the results path.
  wanted[std::size_t(wanted.size() - 5)] = "D:\\";
  wanted[std::size_t(wanted.size() - 3)] = "D:\\results\\";
  EXPECT_EQ(texts, wanted);
  ASSERT_EQ(types.size(), 35u);
  EXPECT_EQ(types[1], ctlkit::kTypeToggleButton);
  EXPECT_EQ(types[0], ctlkit::kTypeLabel);
  EXPECT_EQ(types[34], ctlkit::kTypePushButton);
  EXPECT_FALSE(app_.searching);
  EXPECT_FALSE(app_.search_panel_open);
  EXPECT_TRUE(IsWindow(app_.main_window));
  EXPECT_TRUE(IsWindowVisible(app_.bin_window));
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the program goes on";
}

// Search and Cancel lie inside the search window, where a user clicks them.
TEST_F(RoamerSearchPanel, ItsSearchButtonSearchesForTheChosenFormats) {
  fs::create_directories(drive_ / "P");
  MakePicture(drive_ / "P" / "photo.jpg");
  MakePicture(drive_ / "P" / "other.bmp");
  Start("D:\\P");
  // Declines the results question, so the browser does not move to the results folder.
  answer_ = IDNO;
  WhenThePanelIsOpen([&](HWND, INorvPanel* panel) {
    // The ".jpg" toggle, on at the first start like every format, goes off.
    ClickControl(panel, 3);
  });
  ThenWhenThePanelIsIdle([&](HWND, INorvPanel* panel) { ClickControl(panel, 33); });  // Search
  ClickCell(app_.nav_strip, kNavSearch);
  EXPECT_EQ(FindWindowExA(app_.main_window, nullptr, "ctlkit search", "ctlkit search"), nullptr);
  WaitForTheSearch();
  EXPECT_EQ(Boxes(), std::vector<std::string>{"Search Result: Would you like to view the search results now?"});
  EXPECT_FALSE(fs::exists(drive_ / "results" / "photo.lnk"));
  EXPECT_TRUE(fs::exists(drive_ / "results" / "other.lnk"));
  // Toggle 3 is format 1 (1 + 2 * 1), whose bit is 0x2, so 0x3FFF becomes 0x3FFD.
  EXPECT_EQ(app_.settings.data.format_mask, 0x3FFFu & ~0x2u) << "the fourteen formats but .jpg";
  EXPECT_TRUE(IsWindow(app_.main_window));
}

TEST_F(RoamerSearchPanel, ItsCancelButtonClosesItWithoutASearch) {
  fs::create_directories(drive_ / "P");
  MakePicture(drive_ / "P" / "photo.jpg");
  Start("D:\\P");
  WhenThePanelIsOpen([&](HWND, INorvPanel* panel) {
    // A changed toggle before Cancel makes sure that leaving the panel with a new choice still
    // starts nothing.
    ClickControl(panel, 3);
  });
  ThenWhenThePanelIsIdle([&](HWND, INorvPanel* panel) { ClickControl(panel, 34); });  // Cancel
  ClickCell(app_.nav_strip, kNavSearch);
  norv::desktop::run_until_idle();
  EXPECT_EQ(FindWindowExA(app_.main_window, nullptr, "ctlkit search", "ctlkit search"), nullptr);
  EXPECT_FALSE(app_.searching);
  EXPECT_FALSE(app_.search_panel_open);
  EXPECT_TRUE(Boxes().empty());
  EXPECT_FALSE(fs::exists(drive_ / "results"));
  EXPECT_TRUE(IsWindowVisible(app_.bin_window));
  MSG message{};
  EXPECT_FALSE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the program goes on";
}

// The click on the main window's close button arrives while the panel's loop is running. That loop
// has to end, and the quit message must still be waiting for the browser's own loop.
TEST_F(RoamerSearchPanel, TheCloseButtonWithThePanelOpenEndsTheProgram) {
  Start("D:\\");
  WhenThePanelIsOpen([&](HWND, INorvPanel*) {
    const POINT close = Centre(app_.sys_strip, kSysClose);
    // The strip's centre is converted to screen coordinates, which the injected mouse events take.
    const POINT at = Screen(close.x, close.y);
    norv::desktop::mouse_move(at.x, at.y);
    norv::desktop::mouse_down(at.x, at.y);
    norv::desktop::mouse_up(at.x, at.y);
  });
  ClickCell(app_.nav_strip, kNavSearch);
  EXPECT_EQ(FindWindowExA(app_.main_window, nullptr, "ctlkit search", "ctlkit search"), nullptr);
  MSG message{};
  // Looks without removing: RunLoop below needs the message to end and return 0.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE));
  EXPECT_EQ(app_.RunLoop(), 0);
}

TEST(SearchPanelFile, PnldumpListsItsControlsInOrderWithTheirTexts) {
  std::string output;
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "pnldump").string(),
                                  (norv::test::bin_dir() / "begin search.pnl").string()},
                                 &output),
            0);
  std::size_t at = 0;
  for (const std::string& text : PanelTexts()) {
    // An empty text would only look for a pair of quotes, which says nothing about order.
    if (text.empty()) continue;
    // Each search begins where the last text was found, so a text that comes too early is missed.
    // The quotes keep "Search" from matching inside a longer text.
    const std::size_t found = output.find("\"" + text + "\"", at);
    ASSERT_NE(found, std::string::npos) << text;
    at = found;
  }
}

}  // namespace
}  // namespace imageroamer::test
