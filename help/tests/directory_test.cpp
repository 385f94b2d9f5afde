// The page directory over a suite folder laid out as installed: the program folder is the
// current folder and pages lie in its sibling "Help\Content".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "directory/dir_main.h"
#include "directory/directory_host.h"
#include "directory/error_reporter.h"
#include "panel/ui_main.h"
#include "norv/test_support.h"
#include "win/com.h"
#include "win/errors.h"
#include "win/file.h"
#include "layout/page_layout.h"

namespace {

using help::CDirMain;

// Every test runs in a suite tree of its own with "bin" as the current folder, which the relative
// "..\Help" paths depend on.
class HelpDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path suite = norv::test::fresh_dir("suite");
    const std::filesystem::path pages = suite / "Help" / "Content" / "Fxd";
    norv::test::write_file(pages / "1wel01.htm", "<P>Welcome<P>");
    norv::test::write_file(pages / "Index01.htm", "<P>Index<P>");
    for (int i = 1; i <= 6; ++i) norv::test::write_file(pages / std::string("p").append(std::to_string(i)).append(".htm"), "<P>page<P>");
    norv::test::write_file(pages / "empty.htm", "");
    norv::test::write_file(suite / "Help" / "Content" / "bare.htm", "<P>Bare<P>");
    // An index page that exists but has no content, placed outside the help folder for the message
    // 10 case.
    norv::test::write_file(suite / "elsewhere" / "Index01.htm", "");
    std::filesystem::create_directories(suite / "bin");
    ASSERT_TRUE(SetCurrentDirectoryA((suite / "bin").string().c_str()));
  }

  // The first text of the shown document.
  static std::string Shown(const CDirMain& directory) {
    // The bracketed answers keep a missing document apart from one without text when an
    // expectation fails.
    if (directory.Document() == nullptr) return "(none)";
    for (const help::HtmlElement& element : directory.Document()->Elements()) {
      if (element.text) return *element.text;
    }
    return "(no text)";
  }
};

TEST_F(HelpDirectory, KindsNameTheHomePageAFullPathOrANewHomePage) {
  CDirMain directory;
  // Kind 2 goes to the home page whatever name comes with it. No "ignored.htm" exists, so a page
  // opened by that name could not show.
  ASSERT_EQ(directory.ShowPage(0, 2, "ignored.htm"), S_OK);
  EXPECT_EQ(directory.PendingPath(), "..\\Help\\Content\\Fxd\\1wel01.htm");
  // PresentPage answers category 4 for a page that was shown; for a page that was not, the
  // category is the message number.
  EXPECT_EQ(directory.PresentPage().category, 4);
  EXPECT_EQ(Shown(directory), "Welcome");

  ASSERT_EQ(directory.ShowPage(0, 1, "..\\Help\\Content\\bare.htm"), S_OK);
  EXPECT_EQ(directory.PresentPage().category, 4);
  EXPECT_EQ(Shown(directory), "Bare");

  // Kind 3 changes the home path, and the page presented after kind 0 with an empty name is the
  // new one.
  ASSERT_EQ(directory.ShowPage(0, 3, "Index01.htm"), S_OK);
  EXPECT_EQ(directory.HomePath(), "..\\Help\\Content\\Fxd\\Index01.htm");
  ASSERT_EQ(directory.ShowPage(0, 0, ""), S_OK);
  EXPECT_EQ(directory.PresentPage().category, 4);
  EXPECT_EQ(Shown(directory), "Index");
  // One entry for each of the three pages presented; setting the home page adds none.
  EXPECT_EQ(directory.History().Count(), 3u);
}

TEST_F(HelpDirectory, PagesThatCannotBeTakenGiveTheirMessage) {
  struct Case {
    std::string path;
    std::int32_t message;
  };
  // The file name decides the message, whatever its folder or case: 9 for the welcome page, 10 for
  // the index page and 11 for others. An empty file counts as one that cannot be shown, just like
  // a missing one.
  const Case cases[] = {
      {"..\\nowhere\\1WEL01.HTM", 9},
      {"..\\Help\\Content\\Fxd\\empty.htm", 11},
      {"..\\elsewhere\\index01.htm", 10},  // there but empty
      {"..\\Help\\sub\\INDEX01.HTM", 10},
      {"missing.htm", 11},
      {"x/y/1wel01.htm", 9},
  };
  for (const Case& c : cases) {
    // A new directory for each case, so that a history count of 0 speaks for this case alone.
    CDirMain directory;
    // Loading accepts a path that leads nowhere; the failure comes out when the page is presented.
    ASSERT_EQ(directory.LoadPage(c.path), S_OK) << c.path;
    const HelpError error = directory.PresentPage();
    EXPECT_EQ(error.category, c.message) << c.path;
    EXPECT_EQ(error.code, 7) << c.path;
    EXPECT_TRUE(FAILED(error.hr)) << c.path;
    EXPECT_EQ(directory.History().Count(), 0u) << c.path;
  }
}

TEST_F(HelpDirectory, NamesThatDoNotFitOrAreEmptyAreRefusedNotCut) {
  CDirMain directory;
  const std::string longName(250, 'n');
  EXPECT_EQ(directory.LoadPage(""), E_FAIL);
  EXPECT_EQ(directory.LastMessage(), 12);
  // The folder's 8 characters, the 250 of the name and the extension's 4 make 262, more than the
  // 259 that fit.
  EXPECT_EQ(directory.LoadPage("..\\Help\\" + longName + ".htm"), E_FAIL);
  EXPECT_EQ(directory.LastMessage(), 11);
  EXPECT_FALSE(directory.PendingPath().has_value());
  EXPECT_EQ(directory.ShowPage(0, 3, longName + ".htm"), E_FAIL);
  // The refused name, 274 characters with its folder, leaves the default home page in place.
  EXPECT_EQ(directory.HomePath(), "..\\Help\\Content\\Fxd\\1wel01.htm");
  // A name that just fits is taken whole.
  const std::string fits(259 - 20 - 4, 'f');
  // The home folder takes 20 characters and the extension 4, so 235 are left for the name and the
  // path comes to exactly 259.
  EXPECT_EQ(directory.ShowPage(0, 3, fits + ".htm"), S_OK);
  EXPECT_EQ(directory.HomePath().size(), 259u);
}

TEST_F(HelpDirectory, HistoryFollowsPagesBackAndALink) {
  CDirMain directory;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_EQ(directory.LoadPage("..\\Help\\Content\\Fxd\\p" + std::to_string(i) + ".htm"), S_OK);
    ASSERT_EQ(directory.PresentPage().category, 4);
  }
  // The state is 4 on the newest of several pages, 2 with pages on both sides and 3 on the first
  // with others after it, as the later checks show.
  EXPECT_EQ(directory.HistoryState(), 4);
  ASSERT_EQ(directory.GoBack(), S_OK);
  ASSERT_EQ(directory.GoBack(), S_OK);
  EXPECT_EQ(directory.HistoryState(), 2);
  ASSERT_EQ(directory.LoadPage("..\\Help\\Content\\Fxd\\p6.htm"), S_OK);
  ASSERT_EQ(directory.PresentPage().category, 4);
  // Two steps back from p5 made p3 current. Loading p6 there drops p4 and p5, leaving p1, p2, p3
  // and p6.
  EXPECT_EQ(directory.History().Count(), 4u);
  EXPECT_EQ(directory.History().Current()->File(), "p6.htm");

  // Goes to the oldest page in the history, p1, and not to the home path, which is still the
  // welcome page.
  ASSERT_EQ(directory.GoHome(), S_OK);
  EXPECT_EQ(directory.History().Current()->File(), "p1.htm");
  ASSERT_EQ(directory.GoBack(), S_OK);  // stays on the first
  EXPECT_EQ(directory.History().Current()->File(), "p1.htm");
  EXPECT_EQ(directory.HistoryState(), 3);

  // A failed page leaves the history as it was; a report shows in the state until the next page.
  ASSERT_EQ(directory.LoadPage("missing.htm"), S_OK);
  EXPECT_NE(directory.PresentPage().category, 4);
  EXPECT_EQ(directory.History().Count(), 4u);
  directory.SetReported(true);
  EXPECT_EQ(directory.HistoryState(), 5);
  // GoIndex loads and presents in one call, so its own answer carries the category.
  EXPECT_EQ(directory.GoIndex().category, 4);
  EXPECT_EQ(Shown(directory), "Index");
  EXPECT_EQ(directory.History().Count(), 2u);  // dropped what followed the first page
  // Showing a page has ended the reported state, and the index page is now the newest entry.
  EXPECT_EQ(directory.HistoryState(), 4);
}

TEST_F(HelpDirectory, AnEmptyHistoryHasNowhereToGo) {
  CDirMain directory;
  EXPECT_EQ(directory.GoHome(), E_FAIL);
  EXPECT_EQ(directory.GoBack(), E_FAIL);
  EXPECT_EQ(directory.GoForward(), E_FAIL);
  // A message page can be shown with no history and before the directory has been given a panel.
  EXPECT_EQ(directory.ShowMessagePage("Title", "Text"), S_OK);
  EXPECT_EQ(Shown(directory), "Title");
}

}  // namespace

namespace {

TEST_F(HelpDirectory, ReportsShowMessagePagesAndRefuseWhatTheyCannotShow) {
  CDirMain directory;
  help::CHelpErrorReporter reporter;
  help::CUIMain ui(nullptr);
  EXPECT_EQ(reporter.Init(nullptr, &ui), E_FAIL);
  // Without the panel the reporter still shows message pages through the directory.
  EXPECT_EQ(reporter.Init(&directory, nullptr), E_FAIL);
  ASSERT_EQ(reporter.Init(&directory, &ui), S_OK);

  const HelpError missing{11, 7, E_FAIL};
  EXPECT_EQ(reporter.Report(0, 6, nullptr, &missing), S_OK);
  EXPECT_EQ(Shown(directory), "Non-Fatal File Error");
  // The title comes first and the message text second, which is why Shown answers the title.
  ASSERT_EQ(directory.Document()->Elements().size(), 2u);
  EXPECT_EQ(directory.Document()->Elements()[1].text,
            "The file specified was not located.  Please check the installation.");
  // The state is 6 here, where no page was ever loaded, against 5 for a report over a history with
  // entries.
  EXPECT_EQ(directory.HistoryState(), 6);

  // Levels outside 0..6 show nothing.
  const HelpError other{13, 7, E_FAIL};
  EXPECT_EQ(reporter.Report(0, 7, nullptr, &other), S_OK);
  EXPECT_EQ(reporter.Report(0, -1, nullptr, &other), S_OK);
  EXPECT_EQ(Shown(directory), "Non-Fatal File Error");
  // No record: nothing to show, and not a success.
  EXPECT_EQ(reporter.Report(0, 1, nullptr, nullptr), E_FAIL);
  // Without the UI library registered the fatal box cannot be made: nothing shows, and the
  // failure comes back.
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  // COM is initialised by now, so the expected code comes from the missing class registration and
  // not from COM itself being unavailable.
  const HelpError fatal{4, 4, E_FAIL};
  EXPECT_EQ(reporter.Report(0, 6, nullptr, &fatal), REGDB_E_CLASSNOTREG);
  // The success record ends in the same failure, so reporting it at this level asks for the box as
  // well.
  EXPECT_EQ(reporter.Report(0, 6, nullptr, &kHelpSuccess), REGDB_E_CLASSNOTREG);
  CoUninitialize();
}

}  // namespace

namespace {

// Stands in for the panel: a page view of 300 x 200 that is up, and a record of what the
// directory asked of it.
class RecordingPanel final : public help::HelpDirectoryHost {
 public:
  bool IsPanelUp() const override { return true; }
  HWND GetPanelWindow() const override { return nullptr; }
  HINSTANCE Library() const override { return nullptr; }
  RECT GetViewRect() const override { return {10, 20, 310, 220}; }
  void ShowLayout(const help::CPageLayout& layout) override {
    asked.push_back("layout " + layout.Title().value_or("untitled"));
  }
  void Repaint(bool scrolled) override { asked.push_back(scrolled ? "scroll" : "repaint"); }
  void SetHistoryState(int state) override { asked.push_back("history " + std::to_string(state)); }
  void DisablePrint(bool disabled) override { asked.push_back(disabled ? "print greyed" : "print usable"); }
  long SetCursorKind(long kind) override {
    asked.push_back("cursor " + std::to_string(kind));
    // A fixed kind other than the busy cursor's, so the test can tell that the directory hands
    // back what it was answered.
    return help::kCursorLink;
  }
  void RestoreCursorKind(long kind) override { asked.push_back("cursor back to " + std::to_string(kind)); }
  std::vector<std::string> asked;
};

TEST_F(HelpDirectory, APageIsShownThroughThePanelHostUnderTheBusyCursor) {
  // Written relative to "bin", the current folder that SetUp chose.
  norv::test::write_file("../Help/Content/Fxd/titled.htm", "<TITLE>Titled</TITLE><P>Words<P>");
  CDirMain directory;
  RecordingPanel panel;
  help::CHelpErrorReporter reporter;
  ASSERT_EQ(directory.Init(nullptr, &panel, &reporter), S_OK);

  ASSERT_EQ(directory.LoadPage("..\\Help\\Content\\Fxd\\titled.htm"), S_OK);
  EXPECT_EQ(directory.PresentPage().category, 4);
  ASSERT_NE(directory.Layout(), nullptr);
  // The view runs from 10 to 310, and the layout takes that width of 300.
  EXPECT_EQ(directory.Layout()->DocumentWidth(), 300);
  // The order is part of the check: the busy cursor is set before any other request, and the
  // earlier kind returns only after the layout, the repaint and the history state.
  const std::vector<std::string> shown = {"cursor 1", "print usable", "layout Titled", "repaint",
                                          "history " + std::to_string(directory.HistoryState()), "cursor back to 7"};
  EXPECT_EQ(panel.asked, shown);

  // A page that cannot be read leaves the panel as it was, but for the cursor.
  panel.asked.clear();
  ASSERT_EQ(directory.LoadPage("missing.htm"), S_OK);
  EXPECT_NE(directory.PresentPage().category, 4);
  // No layout, repaint or history request is made, yet the cursor is put back on the failing path
  // too.
  EXPECT_EQ(panel.asked, (std::vector<std::string>{"cursor 1", "cursor back to 7"}));
}

}  // namespace
