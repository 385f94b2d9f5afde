/*
 * Covers the path from a show's name to a file that can be played, and the splitting of a file
 * dialog's answer into a list of shows. The command line tail is first reduced to one path, which
 * LocateShow then tries as given, in the start-up folder, through a shortcut and in the shows
 * folder. File questions go through a FileProbe answered from in-memory sets, so the Windows paths
 * need no disk. The remaining tests pin the helpers for joining, for the missing-show message and
 * for preferring a colour depth.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "chooser/chosen_files.h"
#include "program/play_list.h"

namespace tellarionplayer {
namespace {

// Outer blanks and one enclosing pair of quotes are dropped, while blanks inside the path stay, so
// an unquoted path with spaces still works. A lone quote has no partner and is kept as it is.
TEST(CommandLineShowPath, TheWholeTailIsOnePath) {
  const struct {
    const char* tail;
    const char* path;
  } cases[] = {
      {"", ""},
      {"demo.tlv", "demo.tlv"},
      {"  C:\\My Shows\\Summer Trip.tlv  ", "C:\\My Shows\\Summer Trip.tlv"},
      {"\"C:\\My Shows\\a b.tlv\"", "C:\\My Shows\\a b.tlv"},
      {"one two three", "one two three"},
      {"\"", "\""},
  };
  for (const auto& c : cases) EXPECT_EQ(CommandLineShowPath(c.tail), c.path) << c.tail;
}

// The probe's functions hold a pointer to this object and look at its sets on each call. The
// object must outlive the probe, and names match by exact spelling. No full_path is supplied here;
// a test that needs one sets it on the probe.
struct FakeFiles {
  std::set<std::string> readable;
  std::map<std::string, std::string> links;
  FileProbe Probe() {
    FileProbe probe;
    probe.readable = [this](const std::string& p) { return readable.count(p) != 0; };
    probe.resolve_shortcut = [this](const std::string& p) -> std::optional<std::string> {
      auto it = links.find(p);
      if (it == links.end()) return std::nullopt;
      return it->second;
    };
    return probe;
  }
};

TEST(LocateShow, FindsTheEntryFromTheStartUpFolderItselfItsShortcutTargetOrInTheShowsFolder) {
  FakeFiles files;
  // The shortcut files are readable as files: a dangling one must still not be read as a show.
  files.readable = {"C:\\Shows\\trip.tlv", "D:\\away.tlv", "C:\\Shows\\linked.tlv", "C:\\Shows\\sub\\x.tlv",
                    "E:\\Start\\here.tlv",  "E:\\Start\\Shows\\trip.tlv", "D:\\dead.lnk", "D:\\broken.lnk",
                    "E:\\Start\\dead.lnk"};
  // Trip.LNK is absent from the readable set, so it can only be found by following its link,
  // whatever the case of its extension. dead.lnk on D: has a target that is not readable, while
  // broken.lnk has no target at all; both must give nothing.
  files.links = {{"D:\\Trip.LNK", "D:\\away.tlv"}, {"C:\\Shows\\in.lnk", "C:\\Shows\\linked.tlv"},
                 {"D:\\dead.lnk", "D:\\gone.tlv"}};
  const struct {
    const char* entry;
    std::optional<std::string> found;
  } cases[] = {
      {"D:\\away.tlv", "D:\\away.tlv"},
      {"trip.tlv", "C:\\Shows\\trip.tlv"},
      {"here.tlv", "E:\\Start\\here.tlv"},
      // A relative path is the caller's first: the start-up folder's Shows\trip.tlv, not the
      // Shows folder's.
      {"Shows\\trip.tlv", "E:\\Start\\Shows\\trip.tlv"},
      {"Shows/../here.tlv", "E:\\Start\\here.tlv"},
      {"\\sub\\x.tlv", "C:\\Shows\\sub\\x.tlv"},
      {"D:\\Trip.LNK", "D:\\away.tlv"},
      {"in.lnk", "C:\\Shows\\linked.tlv"},
      {"D:\\dead.lnk", std::nullopt},
      {"D:\\broken.lnk", std::nullopt},
      {"dead.lnk", std::nullopt},
      {"nowhere.tlv", std::nullopt},
      {"", std::nullopt},
  };
  FileProbe probe = files.Probe();
  // The layer's full path: "." and ".." steps gone, forward separators turned.
  probe.full_path = [](const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The added backslash closes the last part, which would otherwise never be pushed. For
    // E:\Start\Shows/../here.tlv the parts grow to E:, Start, Shows, then ".." removes Shows, and
    // the result is E:\Start\here.tlv.
    for (char c : path + "\\") {
      if (c != '\\' && c != '/') {
        part += c;
      } else if (part == "..") {
        parts.pop_back();
        part.clear();
      } else {
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
      }
    }
    std::string full;
    for (const std::string& p : parts) full += (full.empty() ? "" : "\\") + p;
    return full;
  };
  for (const auto& c : cases) EXPECT_EQ(LocateShow(c.entry, "E:\\Start", "C:\\Shows", probe), c.found) << c.entry;
}

TEST(LocateShow, APathLongerThanAShowPathIsNotLookedFor) {
  FakeFiles files;
  const std::string long_name(kMaxShowPath - 3, 'a');
  files.readable = {long_name, "C:\\S\\" + long_name};
  EXPECT_EQ(LocateShow(long_name, "", "C:\\S", files.Probe()), long_name);
  EXPECT_EQ(LocateShow(long_name + "bcdef", "", "C:\\S", files.Probe()), std::nullopt);
  // Now only the joined path is readable. It is still not found, because its length alone rules it
  // out.
  files.readable = {"C:\\S\\" + long_name};
  EXPECT_EQ(LocateShow(long_name, "", "C:\\S", files.Probe()), std::nullopt);
}

// A drive letter is enough to make a path not relative, even without a separator after it, as in
// c:a.tlv. The empty path also counts as not relative.
TEST(IsRelativePath, NeitherADriveNorALeadingSeparator) {
  EXPECT_TRUE(IsRelativePath("a.tlv"));
  EXPECT_TRUE(IsRelativePath("Shows\\a.tlv"));
  EXPECT_TRUE(IsRelativePath("..\\a.tlv"));
  EXPECT_FALSE(IsRelativePath("C:\\a.tlv"));
  EXPECT_FALSE(IsRelativePath("c:a.tlv"));
  EXPECT_FALSE(IsRelativePath("\\a.tlv"));
  EXPECT_FALSE(IsRelativePath("/home/a.tlv"));
  EXPECT_FALSE(IsRelativePath(""));
}

TEST(JoinShowsFolder, PutsOneBackslashBetween) {
  EXPECT_EQ(JoinShowsFolder("C:\\Shows", "a.tlv"), "C:\\Shows\\a.tlv");
  EXPECT_EQ(JoinShowsFolder("C:\\Shows\\", "a.tlv"), "C:\\Shows\\a.tlv");
  EXPECT_EQ(JoinShowsFolder("C:\\Shows", "\\a.tlv"), "C:\\Shows\\a.tlv");
  EXPECT_EQ(JoinShowsFolder("C:\\Shows\\", "\\a.tlv"), "C:\\Shows\\a.tlv");
}

// The name is put in as plain text. Were it read as a format, its %s and %n would make a
// printf-style call use arguments that were never passed.
TEST(MissingShowMessage, NamesTheShowAsGivenAndNeverReadsItAsAFormat) {
  const char* format = "The requested show file (%s) cannot be found or read.\n\nThe player will exit now.";
  EXPECT_EQ(MissingShowMessage(format, "gone.tlv"),
            "The requested show file (gone.tlv) cannot be found or read.\n\nThe player will exit now.");
  EXPECT_EQ(MissingShowMessage(format, "%s%n%d.tlv"),
            "The requested show file (%s%n%d.tlv) cannot be found or read.\n\nThe player will exit now.");
}

TEST(ReadChosenFiles, OneFileOrAFolderWithNames) {
  ShowPathList list;
  // The written \0 and the literal's own terminator make two NULs, and sizeof counts both, so the
  // buffer ends in an empty string as a file dialog leaves it. Offset 9 lies inside this first
  // string, at a.tlv, which marks a single full path.
  const char one[] = "C:\\Shows\\a.tlv\0";
  EXPECT_EQ(ReadChosenFiles(std::span(one, sizeof one), 9, [](const std::string&) { return false; }, &list), 1);
  EXPECT_EQ(list, ShowPathList{"C:\\Shows\\a.tlv"});

  // Here the first string is the folder, 8 characters long, and offset 9 is just past its NUL,
  // where the names begin. A name that exists as it stands, like D:\x.tlv, is kept; the others get
  // the folder in front. The list from the call before is replaced, not extended.
  const char many[] = "C:\\Shows\0b.tlv\0D:\\x.tlv\0c.tlv\0\0";
  const auto exists = [](const std::string& p) { return p == "D:\\x.tlv"; };
  EXPECT_EQ(ReadChosenFiles(std::span(many, sizeof many), 9, exists, &list), 3);
  EXPECT_EQ(list, (ShowPathList{"C:\\Shows\\b.tlv", "D:\\x.tlv", "C:\\Shows\\c.tlv"}));

  // No NUL follows the last name, so the reader has to stop at the end of the span and still take
  // "ab" as a whole name.
  const char unterminated[] = {'C', ':', '\0', 'a', 'b'};
  EXPECT_EQ(ReadChosenFiles(std::span(unterminated), 2, exists, &list), 1);
  EXPECT_EQ(list, ShowPathList{"C:\\ab"});
}

// The first argument grades fifteen bits, the second the other depth. Zero means unusable and
// otherwise the lower grade wins, so (1, 0) and (1, 2) choose fifteen bits, while a tie such as
// (2, 2) does not.
TEST(HighColourPrefers15, OnlyWhenFifteenBitsIsUsableAndBetter) {
  EXPECT_TRUE(HighColourPrefers15(1, 0));
  EXPECT_TRUE(HighColourPrefers15(1, 2));
  EXPECT_FALSE(HighColourPrefers15(2, 1));
  EXPECT_FALSE(HighColourPrefers15(0, 0));
  EXPECT_FALSE(HighColourPrefers15(0, 1));
  EXPECT_FALSE(HighColourPrefers15(2, 2));
}

}  // namespace
}  // namespace tellarionplayer
