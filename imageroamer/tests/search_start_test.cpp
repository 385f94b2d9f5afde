// The search button: the panel offered with the drive's folders, no search without a format,
// a search on its own thread ending with the results question (or the failure message with its
// code), and the stop question while a search runs. The panel is played by the test.
#include <gtest/gtest.h>

#include <chrono>

#include "roamer_fixture.h"
#include "win/timing.h"

namespace imageroamer::test {
namespace {

class RoamerSearch : public RoamerFixture {
 protected:
  void SetUp() override {
    RoamerFixture::SetUp();
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string& caption, UINT) {
      std::lock_guard guard(lock_);
      boxes_.push_back(caption + ": " + text);
      return answer_;
    });
  }
  // The panel as a user fills it in.
  void Choose(std::uint32_t mask, const std::string& start, const std::string& results, int result) {
    app_.run_search_panel = [=, this](HWND, const std::string&, SearchChoice* choice) {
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
    for (int i = 0; i < 60000 && app_.searching; ++i) {
      norv::desktop::run_until_idle();
      if (app_.searching) Sleep(5);
    }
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
  Start("D:\\");
  ClickCell(app_.nav_strip, kNavSearch);
  EXPECT_FALSE(app_.searching);
  EXPECT_FALSE(app_.search_panel_open);
  EXPECT_EQ(app_.nav_strip.target(kNavSearch), kCellFollows);
}

TEST_F(RoamerSearch, ASearchRunsOnItsThreadAndOffersItsResults) {
  MakePicture(drive_ / "tree" / "a.jpg");
  MakePicture(drive_ / "tree" / "deep" / "b.jpeg");
  Choose(0x2, "D:\\tree\\\\", "D:\\res\\", kPanelSearch);
  Start("D:\\tree");
  ClickCell(app_.nav_strip, kNavSearch);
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

TEST_F(RoamerSearch, AFailedSearchShowsItsCodeAndNoResultsQuestion) {
  fs::create_directories(drive_ / "P");
  Choose(0x2, "D:\\missing", "D:\\res", kPanelSearch);
  Start("D:\\P");
  ClickCell(app_.nav_strip, kNavSearch);
  WaitForTheSearch();
  const std::vector<std::string> boxes = Boxes();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_TRUE(boxes[0] == "Search Failed: Search was unable to complete. Error Code[2]" ||
              boxes[0] == "Search Failed: Search was unable to complete. Error Code[3]")
      << boxes[0];
  EXPECT_EQ(Folder(), "D:\\P\\");
}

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
  app_.searching = false;
}

}  // namespace
}  // namespace imageroamer::test
