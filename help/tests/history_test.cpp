// Page records split names into folder and file, the history keeps the pages shown and tells
// the buttons what they may do, and every message number has its title and text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/history.h"
#include "directory/messages.h"
#include "directory/page_record.h"
#include "win/errors.h"

namespace {

using help::HelpHistory;
using help::HelpPageRecord;
using help::MessageText;

// Each path goes through a fresh record, so no case can lean on what an earlier one left behind. A
// failed SetPath ends the whole test through ASSERT_EQ, while a wrong part is reported with its
// path and the next case still runs.
TEST(HelpPageRecord, SetPathSplitsFolderAndFile) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
  };
  // Forward slashes come out as backslashes, letter case is kept, and the split falls after the
  // last backslash. With no backslash, or with the last one at index 0 or 1, the default folder
  // takes the place of what stood before the name: "a\b.htm" gives "..\Help\Content\b.htm", and
  // the "a" is lost. "dir\" keeps its folder and has an empty file name.
  const Case cases[] = {
      {"..\\Help\\Content\\Fxd\\1wel01.htm", "..\\Help\\Content\\Fxd\\", "1wel01.htm"},
      {"page.htm", "..\\Help\\Content\\", "page.htm"},
      {"a\\b.htm", "..\\Help\\Content\\", "b.htm"},      // the last backslash at index 1
      {"\\b.htm", "..\\Help\\Content\\", "b.htm"},       // at index 0
      {"Help/Page.htm", "Help\\", "Page.htm"},
      {"C:/x/y/Z.HTM", "C:\\x\\y\\", "Z.HTM"},
      {"dir\\", "dir\\", ""},
  };
  for (const Case& c : cases) {
    HelpPageRecord record;
    ASSERT_EQ(record.SetPath(c.path), S_OK) << c.path;
    EXPECT_EQ(record.Folder(), c.folder) << c.path;
    EXPECT_EQ(record.File(), c.file) << c.path;
    EXPECT_EQ(record.GetFullPath(), std::string(c.folder) + c.file) << c.path;
    EXPECT_EQ(record.Title(), "Untitled");
  }
}

TEST(HelpPageRecord, TheCallersTextIsNeverChangedAndEmptyFails) {
  // A literal in read-only memory: writing to it would crash.
  static const char kLiteral[] = "Help/Page.htm";
  HelpPageRecord record;
  EXPECT_EQ(record.SetPath(kLiteral), S_OK);
  EXPECT_STREQ(kLiteral, "Help/Page.htm");
  // The record already holds a good path here, so the failure comes from the empty argument and
  // not from an unset record.
  EXPECT_EQ(record.SetPath(""), E_FAIL);
}

// The name has no folder, so SetPath fills in the default one; the history tests tell pages apart
// by File() alone, as in "p3.htm" for 3.
HelpPageRecord Page(int number) {
  HelpPageRecord record;
  record.SetPath(std::string("p").append(std::to_string(number)).append(".htm"));
  return record;
}

// The files from the first record on; moves the current record to the last.
std::vector<std::string> Files(HelpHistory& history) {
  std::vector<std::string> files;
  for (const HelpPageRecord* record = history.First(); record != nullptr; record = history.Next()) {
    files.push_back(record->File());
    // Next() on the last record returns that record again and not null, so the count has to end
    // the loop. An empty history never gets here, because First() is null.
    if (files.size() == history.Count()) break;
  }
  return files;
}

TEST(HelpHistory, ALinkAfterGoingBackDropsThePagesAfterTheCurrentOne) {
  HelpHistory history;
  // Add makes the new page the current one: after five pages p5 is current, and two steps back
  // lead to p3.
  for (int i = 1; i <= 5; ++i) history.Add(Page(i));
  history.Previous();
  history.Previous();
  ASSERT_EQ(history.Current()->File(), "p3.htm");
  // Adding at p3 drops p4 and p5 and then appends p6, which leaves 3 + 1 = 4 records.
  history.Add(Page(6));
  EXPECT_EQ(history.Current()->File(), "p6.htm");
  EXPECT_EQ(history.Count(), 4u);
  EXPECT_EQ(Files(history), (std::vector<std::string>{"p1.htm", "p2.htm", "p3.htm", "p6.htm"}));
}

TEST(HelpHistory, BackOnTheFirstAndForwardOnTheLastStay) {
  HelpHistory history;
  EXPECT_EQ(history.First(), nullptr);
  history.Add(Page(1));
  history.Add(Page(2));
  EXPECT_EQ(history.Previous()->File(), "p1.htm");
  // A step past either end returns the record at that end, so the result can be dereferenced as
  // long as the history holds a page.
  EXPECT_EQ(history.Previous()->File(), "p1.htm");
  EXPECT_EQ(history.Next()->File(), "p2.htm");
  EXPECT_EQ(history.Next()->File(), "p2.htm");
}

TEST(HelpHistory, StateTellsTheButtonsWhatTheyMayDo) {
  struct Case {
    int pages;
    int backs;
    bool reported;
    int state;
  };
  // Without `reported` the state follows the position: 0 for no pages, 1 for a single page, 2
  // between two others, 3 on the first of several, 4 on the last. With it the position no longer
  // counts: 5 when there are pages, 6 when there are none. Three pages and one step back give 2,
  // or 5 when reported.
  const Case cases[] = {
      {0, 0, false, 0}, {0, 0, true, 6}, {1, 0, false, 1}, {1, 0, true, 5}, {3, 2, false, 3},
      {3, 0, false, 4}, {3, 1, false, 2}, {3, 1, true, 5}, {2, 1, false, 3}, {2, 0, false, 4},
  };
  for (const Case& c : cases) {
    HelpHistory history;
    for (int i = 1; i <= c.pages; ++i) history.Add(Page(i));
    for (int i = 0; i < c.backs; ++i) history.Previous();
    EXPECT_EQ(history.GetState(c.reported), c.state)
        << c.pages << " pages, " << c.backs << " back, reported " << c.reported;
  }
}

TEST(HelpMessages, EveryMessageNumberHasItsTitleAndText) {
  struct Case {
    int number;
    const char* title;
    const char* text;
  };
  // Texts are compared character by character, double spaces included, so a change of wording must
  // be made here too. The numbers 2 and -3 have no text of their own and get the unclassified one.
  const Case cases[] = {
      {1, "Non-Fatal Rendering Error", "An error occurred while attempting to create the metafile."},
      {5, "Confirmation Message", "The printing dialog was successfully  cancelled."},
      {8, "Non-Fatal Printing Error", "The printer driver does not support graphics. Aborting print job."},
      {9, "Non-Fatal File Error", "The home page was not located.  Please check the installation."},
      {10, "Non-Fatal File Error", "The index page was not located.  Please check the installation."},
      {11, "Non-Fatal File Error", "The file specified was not located.  Please check the installation."},
      {12, "Non-Fatal File Error", "A null filename was specified! Yikes!"},
      {13, "Non-Fatal Error", "Unable to launch application."},
      {14, "Non-Fatal Error", "Unable to launch default viewer."},
      {2, "Non-Fatal Error", "An unclassified  non-fatal error occurred."},
      {-3, "Non-Fatal Error", "An unclassified  non-fatal error occurred."},
  };
  for (const Case& c : cases) {
    const MessageText message = help::MessageFor(c.number);
    EXPECT_EQ(message.title, c.title) << c.number;
    EXPECT_EQ(message.text, c.text) << c.number;
  }
  EXPECT_FALSE(help::HelpString(20).has_value());
  EXPECT_EQ(help::FatalTextFor(4), "A fatal directory error occured.");
  EXPECT_EQ(help::FatalTextFor(6), "A fatal error in the error reporting system occured.");
  // The first 43 characters are the opening sentence of 42 and the carriage return after it; what
  // follows is not compared.
  EXPECT_EQ(help::FatalTextFor(0).substr(0, 43), "A fatal error occurred in the Help system.\r");
  // A number without its own fatal text, such as 7, gets the same general text as 0.
  EXPECT_EQ(help::FatalTextFor(7), help::FatalTextFor(0));
}

}  // namespace
