// A content tool's output changes only when the whole new file is written and put in its place;
// a save that cannot finish keeps what was there and leaves no temporary file beside it.
#include "tool_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

std::string Text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(ToolFiles, ASaveReplacesOnlyAWholeFileAndLeavesNoTemporary) {
  struct Case {
    const char* name;
    bool old_file;    // a file of the same name is there already
    bool old_folder;  // a folder holds the name, so no file can take its place
    bool saved;
  };
  const Case cases[] = {
      {"new file", false, false, true},
      {"over an old file", true, false, true},
      {"over a folder", false, true, false},
  };
  const std::vector<std::uint8_t> bytes{'n', 'e', 'w'};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = norv::test::fresh_dir("tool-save");
    const fs::path target = folder / "out.bin";
    if (c.old_file) std::ofstream(target, std::ios::binary) << "old";
    if (c.old_folder) {
      fs::create_directory(target);
      std::ofstream(target / "inside", std::ios::binary) << "old";
    }
    bool saved = true;
    try {
      toolkit::SaveBytes(target, bytes);
    } catch (const std::exception&) {
      saved = false;
    }
    EXPECT_EQ(saved, c.saved);
    if (c.saved) {
      EXPECT_EQ(Text(target), "new");
    }
    if (c.old_folder) {
      EXPECT_EQ(Text(target / "inside"), "old");
    }
    EXPECT_EQ(NamesIn(folder), std::set<std::string>{"out.bin"});
  }
}

// The tools that write their output through a temporary file of their own.
TEST(ToolFiles, AToolWhoseOutputCannotBeReplacedLeavesNoTemporary) {
  const fs::path folder = norv::test::fresh_dir("tool-refused");
  std::ofstream(folder / "in.rc") << "resource Bytes 1 bytes 1 2 3\n";
  struct Case {
    const char* name;
    std::vector<std::string> command;  // the output is folder/out
  };
  const fs::path bin = norv::test::bin_dir();
  const fs::path out = folder / "out";
  const Case cases[] = {
      {"norv_rc", {(bin / "norv_rc").string(), (folder / "in.rc").string(), out.string()}},
      {"lookmake", {(bin / "lookmake").string(), out.string(), "--size", "32x24"}},
      {"imgbook_fixture_tool", {(bin / "imgbook_fixture_tool").string(), out.string()}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directory(out);
    std::ofstream(out / "inside") << "old";
    std::string said;
    EXPECT_NE(norv::test::run_tool(c.command, &said), 0) << said;
    EXPECT_EQ(Text(out / "inside"), "old");
    EXPECT_EQ(NamesIn(folder), (std::set<std::string>{"in.rc", "out"}));
    fs::remove_all(out);
  }
}

}  // namespace
