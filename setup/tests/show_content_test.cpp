// What the player's uninstall program reads from shows: the version test, the resolution of item
// names (with "." and ".." worked out before the content test, so a show cannot reach outside the
// content folder), the content test with and without the suite's drive, the counts, the show
// scan over fixed drives, and the /C marking over shared memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "setup/install_components.h"
#include "setup/show_content.h"
#include "win/file.h"
#include "win/filemap.h"

namespace {

namespace fs = std::filesystem;
using setup::ShowContentNames;

// Follows the reading of shows from single rules to whole drives. The table tests work on text
// alone: the version test, the resolution of names and the content test, then ShowContentNames,
// which joins the three. UseCountList is tested by itself, and the ShowDrive tests write shows to
// a drive F: that is a fresh host folder, where the scan and the marking have to find them.
TEST(ShowVersion, FirstTwoSectionsDecide) {
  struct Case {
    const char* text;
    bool accepted;
  };
  // A show is accepted without a version or with a low one: 1 and 1.5 pass, 2.0 and 3 do not. In
  // the last case 1 comes before 5 in the same section and the show passes, so the first version
  // line decides.
  const Case cases[] = {
      {"[Show]\nVersion=1.5\n", true},
      {"[Show]\nversion = 1\n", true},
      {"[Show]\nVersion=2.0\n", false},
      {"[Show]\nVersion=new\n", false},  // no number counts as 9
      {"[Show]\nName=x\n", true},
      {"[A]\n[B]\nVersion=3\n", false},
      {"[A]\n[B]\n[C]\nVersion=3\n", true},  // the third section is not read
      {"[A]\r\nVersion=1\r\nVersion=5\r\n", true},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::ShowVersionAccepted(c.text), c.accepted) << c.text;
}

TEST(ShowNames, ResolvedAgainstTheShowFolder) {
  const std::string show = "E:\\Norv\\Content\\Shows\\Unpackaged\\Trip\\trip.tlv";
  struct Case {
    const char* name;
    std::optional<std::string> resolved;
  };
  // Results are full paths in upper case. A leading backslash keeps the show's drive, and a name
  // with a drive letter stands by itself. The show lies five folders deep, so three steps up reach
  // Content, while the seven of the last case climb past the root and give nothing.
  const Case cases[] = {
      {"sea.pic", "E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\TRIP\\SEA.PIC"},
      {".\\sea.pic", "E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\TRIP\\SEA.PIC"},
      {"..\\..\\..\\Pictures\\a.pic", "E:\\NORV\\CONTENT\\PICTURES\\A.PIC"},
      {"\\Norv\\Content\\b.pic", "E:\\NORV\\CONTENT\\B.PIC"},
      {"D:\\Norv\\Content\\c.pic", "D:\\NORV\\CONTENT\\C.PIC"},
      {"C:\\NORV\\CONTENT\\..\\..\\WINDOWS\\X", "C:\\WINDOWS\\X"},
      {"sub\\.\\..\\d.pic", "E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\TRIP\\D.PIC"},
      {"..\\..\\..\\..\\..\\..\\..\\x", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::ResolveShowName(c.name, show), c.resolved) << c.name;
}

TEST(ShowNames, ContentTest) {
  struct Case {
    const char* path;
    std::optional<char> suite;
    bool content;
  };
  // Without a suite, a path counts when NORV\CONTENT stands directly below a drive letter, except
  // for SOUNDS\RECORDED. On the suite's drive only SHOWS\UNPACKAGED counts, and there even a
  // SOUNDS\RECORDED folder does. Other drives keep the first rule, as the D: cases show.
  const Case cases[] = {
      {"E:\\NORV\\CONTENT\\PICTURES\\A.PIC", std::nullopt, true},
      {"E:\\NORV\\CONTENT\\SOUNDS\\RECORDED\\A.WAV", std::nullopt, false},
      {"E:\\NORV\\CONTENT\\SOUNDS\\A.WAV", std::nullopt, true},
      {"E:\\OTHER\\NORV\\CONTENT\\A.PIC", std::nullopt, false},
      {"C:\\WINDOWS\\X", std::nullopt, false},
      {"\\\\SERVER\\NORV\\CONTENT\\A.PIC", std::nullopt, false},
      {"E:\\NORV\\CONTENT\\PICTURES\\A.PIC", 'E', false},
      {"E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\T\\A.PIC", 'E', true},
      {"E:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\SOUNDS\\RECORDED\\A.WAV", 'E', true},
      {"D:\\NORV\\CONTENT\\PICTURES\\A.PIC", 'E', true},
      {"D:\\NORV\\CONTENT\\SOUNDS\\RECORDED\\A.WAV", 'E', false},
  };
  for (const Case& c : cases) EXPECT_EQ(setup::IsContentPath(c.path, c.suite), c.content) << c.path;
}

TEST(ShowNames, WhatAShowCounts) {
  const std::string show = "E:\\NORV\\CONTENT\\SHOWS\\trip.tlv";
  struct Case {
    std::string text;
    std::optional<std::vector<std::string>> names;
  };
  // No list at all means the version was refused, even when names came before it, as a.pic does
  // ahead of Version=2. An empty list means an accepted show with nothing to count. In the outside
  // case, three steps up from SHOWS give E:\WINDOWS\Y, a valid path that then fails the content
  // test.
  const Case cases[] = {
      {"[Show]\nVersion=1.5\n[Item]\nFilename=..\\Pictures\\a.pic\nSoundFilename=..\\Sounds\\s.wav\n",
       std::vector<std::string>{"E:\\NORV\\CONTENT\\PICTURES\\A.PIC", "E:\\NORV\\CONTENT\\SOUNDS\\S.WAV"}},
      // A version 1 show names itself first; later show names count.
      {"[Show]\nVersion=1\nFilename=trip.tlv\nFilename=other.shw\n",
       std::vector<std::string>{"E:\\NORV\\CONTENT\\SHOWS\\OTHER.SHW"}},
      {"[Show]\nVersion=1.5\nFilename=trip.tlv\n", std::vector<std::string>{"E:\\NORV\\CONTENT\\SHOWS\\TRIP.TLV"}},
      {"[Show]\nFilename=a.pic\nVersion=2\nFilename=b.pic\n", std::nullopt},
      {"[Show]\nFilename=\nSoundFilename=..\\Sounds\\Recorded\\me.wav\n", std::vector<std::string>{}},
      // A received show cannot reach outside the content folder.
      {"[Show]\nFilename=C:\\NORV\\CONTENT\\..\\..\\WINDOWS\\X\nFilename=..\\..\\..\\WINDOWS\\Y\n",
       std::vector<std::string>{}},
      // A line past the limit is left out whole, never read as its tail.
      {("[Show]\nTitle=" + std::string(setup::kShowLineLimit, 'x') + "Filename=..\\evil.pic\nFilename=a.pic\n"),
       std::vector<std::string>{"E:\\NORV\\CONTENT\\SHOWS\\A.PIC"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShowContentNames(c.text, show, std::nullopt), c.names) << c.text;
}

TEST(UseCounts, SortedUniqueCounts) {
  setup::UseCountList counts;
  for (const char* path : {"B", "A", "C", "B", "A", "B"}) counts.Add(path);
  std::vector<std::pair<std::string, int>> seen;
  for (const auto& entry : counts.entries()) seen.emplace_back(entry.path, entry.count);
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"A", 2}, {"B", 3}, {"C", 1}}));
  setup::UseCountList removed;
  removed.Add("B");
  removed.Add("C");
  // Takes B from 3 to 2 and C from 1 to 0. C stays as an entry with count 0 until Remove, so
  // Contains tells a used-up path from an unknown one, while Count gives 0 for both.
  counts.Subtract(removed);
  EXPECT_EQ(counts.Count("B"), 2);
  EXPECT_EQ(counts.Count("C"), 0);
  EXPECT_TRUE(counts.Contains("C"));
  counts.Remove("C");
  EXPECT_FALSE(counts.Contains("C"));
  EXPECT_EQ(counts.Count("D"), 0);
}

class ShowDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_ = norv::test::fresh_dir("drive-f");
    setenv("NORV_DRIVE_F", drive_.c_str(), 1);
  }
  void TearDown() override { unsetenv("NORV_DRIVE_F"); }
  void Show(const std::string& relative, const std::string& text) {
    norv::test::write_file(drive_ / "NORV/CONTENT/SHOWS" / relative, text);
  }
  fs::path drive_;
};

TEST_F(ShowDrive, ScanFindsShowsInBothPlacesAndHonoursTheExclusions) {
  Show("one.tlv", "[Show]\nFilename=..\\Pictures\\shared.pic\nFilename=..\\Pictures\\one.pic\n");
  Show("UNPACKAGED/Trip/two.tlv", "[Show]\nFilename=..\\..\\..\\Pictures\\shared.pic\nFilename=local.pic\n");
  Show("UNPACKAGED/Trip/notes.txt", "Filename=x.pic\n");
  // One folder too deep: shows are looked for in SHOWS itself and in the folders directly below
  // UNPACKAGED.
  Show("UNPACKAGED/Deep/Deeper/three.tlv", "[Show]\nFilename=three.pic\n");
  EXPECT_EQ(setup::FindShows(), (std::vector<std::string>{"F:\\NORV\\CONTENT\\SHOWS\\one.tlv",
                                                          "F:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\Trip\\two.tlv"}));
  setup::UseCountList counts;
  // The excluded show is given in upper case although the file is one.tlv, so case must not
  // matter. Without it, shared.pic counts once, from two.tlv, and one.pic not at all.
  EXPECT_TRUE(setup::ScanShows(counts, {"F:\\NORV\\CONTENT\\SHOWS\\ONE.TLV"}, std::nullopt));
  EXPECT_EQ(counts.Count("F:\\NORV\\CONTENT\\PICTURES\\SHARED.PIC"), 1);
  EXPECT_EQ(counts.Count("F:\\NORV\\CONTENT\\PICTURES\\ONE.PIC"), 0);
  EXPECT_EQ(counts.Count("F:\\NORV\\CONTENT\\SHOWS\\UNPACKAGED\\TRIP\\LOCAL.PIC"), 1);
  int asked = 0;
  setup::UseCountList stopped;
  // The question is answered yes once and then no, so the scan stops on the way. It must return
  // false and leave no partial counts, which would make content look less used than it is.
  EXPECT_FALSE(setup::ScanShows(stopped, {}, std::nullopt, [&] { return ++asked < 2; }));
  EXPECT_TRUE(stopped.entries().empty());
}

TEST_F(ShowDrive, MarkContentStillInUse) {
  Show("kept.tlv", "[Show]\nFilename=..\\Pictures\\shared.pic\n");
  Show("gone.tlv", "[Show]\nFilename=..\\Pictures\\shared.pic\nFilename=..\\Pictures\\only.pic\n");
  // Mixed case on purpose: the marking has to match the paths against the shows' upper-case names,
  // and it writes the list back in upper case.
  const std::vector<std::string> paths = {"f:\\Norv\\Content\\Pictures\\shared.pic", "F:\\NORV\\CONTENT\\PICTURES\\ONLY.PIC",
                                          "F:\\NORV\\CONTENT\\SHOWS\\gone.tlv"};
  const std::vector<char> bytes = setup::ContentListBytes(paths);
  // Shared memory without a file, found by its name. It must be filled before the marking and stay
  // open until the result has been read.
  HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, DWORD(bytes.size()), "ShowContentTest");
  ASSERT_NE(mapping, nullptr);
  auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, bytes.size()));
  ASSERT_NE(view, nullptr);
  std::memcpy(view, bytes.data(), bytes.size());
  setup::MarkContentInUse("ShowContentTest");
  std::vector<std::string> marked;
  // Each step passes one path and its zero; an empty text ends the list.
  for (const char* at = view; *at != '\0'; at += std::strlen(at) + 1) marked.emplace_back(at);
  // A path in use gets '*' in place of its colon, which keeps the length and so the layout of the
  // list. The listed gone.tlv does not count as a user: shared.pic is marked because of kept.tlv,
  // while only.pic, named by gone.tlv alone, is not.
  EXPECT_EQ(marked, (std::vector<std::string>{"F*\\NORV\\CONTENT\\PICTURES\\SHARED.PIC", "F:\\NORV\\CONTENT\\PICTURES\\ONLY.PIC",
                                              "F:\\NORV\\CONTENT\\SHOWS\\GONE.TLV"}));
  UnmapViewOfFile(view);
  CloseHandle(mapping);
  // A name nobody shares marks nothing and fails nothing.
  setup::MarkContentInUse("NoSuchContentList");
}

}  // namespace
