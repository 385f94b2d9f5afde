// The picture search on generated trees of drive D:: the extension list from the format mask,
// what is found, the shortcuts' names and contents, rewriting on a second search, spreading over
// subfolders of 500 and moving back, the results path's checks, stopping, link loops, and the
// system calls a search makes for each picture it finds.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "norv/desktop_test.h"
#include "norv/system_call_counts.h"
#include "norv/test_support.h"
#include "rvx/delete_routines.h"
#include "search/format_list.h"
#include "search/result_shortcut.h"
#include "search/search_pictures.h"
#include "win/com.h"

namespace imageroamer::test {
namespace {

namespace fs = std::filesystem;

std::set<std::string> Entries(const fs::path& folder) {
  std::set<std::string> names;
  if (!fs::is_directory(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

class Search : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("imageroamer-search");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    norv::desktop::set_message_box_answer([this](const std::string& text, const std::string& caption, UINT) {
      questions_.push_back(caption + ": " + text);
      return answer_;
    });
  }
  void TearDown() override {
    norv::desktop::set_message_box_answer({});
    CoUninitialize();
    unsetenv("NORV_DRIVE_D");
  }
  void File(const std::string& relative) {
    fs::create_directories((drive_ / relative).parent_path());
    norv::test::write_file(drive_ / relative, "x");
  }
  int Run(const std::vector<std::string>& extensions, const std::string& start = "D:\\tree") {
    request_.start = start;
    request_.results = "D:\\results";
    request_.extensions = extensions;
    return SearchPictures(request_);
  }
  std::string Target(const std::string& shortcut) {
    std::string output;
    norv::test::run_tool({"lnkinfo", (drive_ / "results" / shortcut).string()}, &output);
    return output;
  }

  fs::path drive_;
  SearchRequest request_;
  std::vector<std::string> questions_;
  int answer_ = IDNO;
};

TEST(SearchFormats, TheMaskGivesExtensionsInRowOrderWithJpegBeforeJpg) {
  EXPECT_EQ(ExtensionsFromMask(0), std::vector<std::string>{});
  EXPECT_EQ(ExtensionsFromMask(0x2), (std::vector<std::string>{".jpeg", ".jpg"}));
  EXPECT_EQ(ExtensionsFromMask(0x1 | 0x4 | 0x2000), (std::vector<std::string>{".mfs", ".bmp", ".sgi"}));
  EXPECT_EQ(ExtensionsFromMask(0xFFFFFFFF).size(), 15u);
  EXPECT_EQ(DefaultExtensions().size(), 15u);
  EXPECT_EQ(WithoutTrailingBackslashes("D:\\pics\\\\"), "D:\\pics");
  EXPECT_EQ(WithoutTrailingBackslashes("\\\\"), "\\");
}

TEST_F(Search, JpgFindsJpegAndAnyCase) {
  File("tree/photo.jpeg");
  File("tree/sub/PHOTO2.JPG");
  File("tree/notes.txt");
  File("tree/other.png");
  ASSERT_EQ(Run(ExtensionsFromMask(0x2)), 0);
  EXPECT_EQ(request_.found, 2);
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"photo.lnk", "PHOTO2.lnk"}));
  EXPECT_TRUE(questions_.empty()) << "a new results folder asks nothing";
}

TEST_F(Search, SameNamesGetNumbersAndASecondSearchRewritesTheSameShortcut) {
  File("tree/one/a.jpg");
  File("tree/two/a.jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"a.lnk", "a(2).lnk"}));
  const std::string first = Target("a.lnk");
  const std::string second = Target("a(2).lnk");
  EXPECT_NE(first.find("Shortcut to a.jpg"), std::string::npos) << first;
  EXPECT_NE(first.find("tree\\one"), std::string::npos) << first;
  EXPECT_NE(second.find("tree\\two"), std::string::npos) << second;
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(questions_, std::vector<std::string>{
                            "Search Results Folder Already Exists: Would you like to delete the previous search results?"});
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"a.lnk", "a(2).lnk"}));
}

// A shortcut the results folder holds under another case is the same name: a picture of that
// name gets the next number, and the one it leads to has it rewritten.
TEST_F(Search, AShortcutOfTheSameNameInAnotherCaseIsLookedAt) {
  File("tree/one/pic.jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  fs::rename(drive_ / "results" / "pic.lnk", drive_ / "results" / "PIC.LNK");
  File("tree/two/Pic.jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"PIC.LNK", "Pic(2).lnk"}));
  EXPECT_NE(Target("PIC.LNK").find("tree\\one"), std::string::npos) << Target("PIC.LNK");
  EXPECT_NE(Target("Pic(2).lnk").find("tree\\two"), std::string::npos) << Target("Pic(2).lnk");
}

TEST_F(Search, AnswerYesDeletesTheOldResultsThroughTheDeleteRoutine) {
  File("tree/a.jpg");
  File("results/old.lnk");
  answer_ = IDYES;
  std::vector<std::string> deleted;
  request_.delete_old_results = [&](const std::string& folder) -> DWORD {
    deleted.push_back(folder);
    fs::remove(drive_ / "results" / "old.lnk");
    return 0;
  };
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(deleted, std::vector<std::string>{"D:\\results"});
  EXPECT_EQ(Entries(drive_ / "results"), std::set<std::string>{"a.lnk"});
  request_.delete_old_results = [](const std::string&) -> DWORD { return 5; };
  EXPECT_EQ(Run({".jpg"}), 5) << "a failed delete ends the search";
}

TEST_F(Search, ResultsAreSpreadByFiveHundredAndMovedBackByTheNextSearch) {
  for (int i = 0; i < 1201; ++i) File("tree/p" + std::to_string(10000 + i) + ".jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(request_.found, 1201);
  const auto top = Entries(drive_ / "results");
  EXPECT_EQ(top.size(), 502u) << "500 shortcuts and the two folders";
  EXPECT_TRUE(top.contains("p10000.lnk"));
  EXPECT_TRUE(top.contains("p10499.lnk"));
  EXPECT_EQ(Entries(drive_ / "results" / "More").size(), 500u);
  EXPECT_TRUE(Entries(drive_ / "results" / "More").contains("p10500.lnk"));
  EXPECT_EQ(Entries(drive_ / "results" / "More 1").size(), 201u);
  EXPECT_TRUE(Entries(drive_ / "results" / "More 1").contains("p11200.lnk"));
  // The next search (keeping the old results) first brings everything back, then spreads the
  // 1,202 shortcuts again in name order: without moving back, "More" would take z.lnk as a 501st.
  fs::remove_all(drive_ / "tree");
  File("tree/z.jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(Entries(drive_ / "results").size(), 502u);
  EXPECT_EQ(Entries(drive_ / "results" / "More").size(), 500u);
  EXPECT_EQ(Entries(drive_ / "results" / "More 1").size(), 202u);
  EXPECT_TRUE(Entries(drive_ / "results" / "More 1").contains("z.lnk"));
}

// A search makes the calls its file work needs: for each picture its status and the shortcut
// written under a temporary name and renamed into place, for each shortcut spread one move that
// asks whether anyone holds the file, for each folder one listing; nothing is asked of files that
// are not pictures, nor of the shortcuts it lists.
TEST_F(Search, EachPictureFolderAndMovedShortcutCostsAFewSystemCalls) {
  constexpr int kFolders = 12, kFilesAFolder = 100;
  for (int folder = 0; folder < kFolders; ++folder)
    for (int i = 0; i < kFilesAFolder; ++i)
      File("tree/d" + std::to_string(folder) + "/f" + std::to_string(folder * kFilesAFolder + i) +
           (i % 2 == 0 ? ".jpg" : ".txt"));
  constexpr int kPictures = kFolders * kFilesAFolder / 2, kMoved = kPictures - 500;
  const auto counts = norv::test::count_system_calls([&] { return Run({".jpg"}) == 0 && request_.found == kPictures; });
  if (!counts) GTEST_SKIP() << "this machine does not let a test trace its child";
  ASSERT_TRUE(counts->succeeded);
  EXPECT_EQ(Entries(drive_ / "results" / "More").size(), std::size_t(kMoved));
  // A picture's status is two calls (its own and its stored attributes), its shortcut six (the
  // results folder's status and a look at its watched names, the temporary file opened, written
  // and closed, the rename); a move seven; a listing seven; and up to a thousand for the
  // process's first use of the layer's services and the memory it maps.
  const long most = 8 * kPictures + 7 * kMoved + 7 * (kFolders + 2) + 1000;
  std::string kinds;
  for (const auto& [number, count] : counts->by_number) kinds += " " + std::to_string(number) + ":" + std::to_string(count);
  EXPECT_LE(counts->total, most) << "per picture: " << double(counts->total) / kPictures << "; by number:" << kinds;
}

// Answered Yes, the question about old results empties the results folder, its spread subfolders
// included, through the bin browser's delete routine with its own confirmation.
TEST_F(Search, AnswerYesEmptiesSpreadResultsThroughTheBrowsersDelete) {
  for (int i = 0; i < 1201; ++i) File("tree/p" + std::to_string(10000 + i) + ".jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  ASSERT_EQ(Entries(drive_ / "results" / "More 1").size(), 201u);
  fs::remove_all(drive_ / "tree");
  File("tree/z.jpg");
  answer_ = IDYES;
  request_.delete_old_results = [](const std::string& folder) {
    return rvx::DeleteWithConfirmation(folder.c_str(), true, true, false);
  };
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(Entries(drive_ / "results"), std::set<std::string>{"z.lnk"});
  EXPECT_EQ(questions_, (std::vector<std::string>{
                            "Search Results Folder Already Exists: Would you like to delete the previous search results?",
                            "Confirm Folder Delete: Are you sure you want to delete the folder D:\\results and all its "
                            "contents?"}));
}

TEST_F(Search, FoldersThatCannotBeUsedGiveTheirCodes) {
  File("tree/a.jpg");
  File("results");
  EXPECT_EQ(Run({".jpg"}), 267) << "the results path is a file";
  EXPECT_EQ(Run({".jpg"}, "D:\\tree\\a.jpg"), 267) << "the start is a file";
  const int missing = Run({".jpg"}, "D:\\missing");
  EXPECT_TRUE(missing == 2 || missing == 3) << missing;
  EXPECT_EQ(Run({".jpg"}, "D:\\missing\\deeper"), 3);
}

TEST_F(Search, AStopEndsTheWalkWithin51EntriesAndKeepsWhatWasFound) {
  for (int i = 0; i < 300; ++i) File("tree/p" + std::to_string(1000 + i) + ".jpg");
  int asked = 0;
  request_.stop = [&] { return ++asked == 2; };
  EXPECT_EQ(Run({".jpg"}), kSearchStopped);
  EXPECT_EQ(asked, 2);
  EXPECT_GE(request_.found, 51);
  EXPECT_LE(request_.found, 102);
  EXPECT_EQ(int(Entries(drive_ / "results").size()), request_.found.load());
}

TEST_F(Search, LinksAreNeverFollowedSoALoopEnds) {
  File("tree/a.jpg");
  File("tree/sub/b.jpg");
  fs::create_directory_symlink(drive_ / "tree", drive_ / "tree" / "sub" / "loop");
  fs::create_symlink(drive_ / "tree" / "a.jpg", drive_ / "tree" / "sub" / "link.jpg");
  ASSERT_EQ(Run({".jpg"}), 0);
  EXPECT_EQ(request_.found, 2);
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"a.lnk", "b.lnk"}));
}

TEST_F(Search, NoListSearchesTheDefaultFormats) {
  File("tree/a.tga");
  File("tree/b.sgi");
  File("tree/c.doc");
  ASSERT_EQ(Run({}), 0);
  EXPECT_EQ(Entries(drive_ / "results"), (std::set<std::string>{"a.lnk", "b.lnk"}));
}

}  // namespace
}  // namespace imageroamer::test
