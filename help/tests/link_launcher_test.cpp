// What PROG and VIEW links may start: only the suite's own programs, with the bare name and a
// switch as their arguments, and only files of the help content tree that are no programs.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "panel/link_launcher.h"
#include "win/file.h"

namespace {

using help::FullPath;
using help::LinkScope;

// Lays a small suite tree on disk, makes its Help folder the current directory and derives a link
// scope from the library's path in bin. The tests then hand link targets to ProgramForLink and
// FileForViewer under that scope and look only at the answers, where an empty optional means
// refused. Accepted paths are compared with FullPath of a relative path, so the tables depend on
// the change of directory in SetUp.
class HelpLinks : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path suite = norv::test::fresh_dir("suite");
    norv::test::write_file(suite / "bin" / "help.so", "");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "readme.txt", "notes");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "run.sh", "#!/bin/sh\n");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "noext", "x");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "runs.txt", "#!/bin/sh\n");
    // Only the execute bit sets this file apart by more than its content from readme.txt, which
    // has the same extension and may be opened.
    std::filesystem::permissions(suite / "Help" / "Content" / "Fxd" / "runs.txt", std::filesystem::perms::owner_exec,
                                 std::filesystem::perm_options::add);
    norv::test::write_file(suite / "Help" / "Content" / "secret.txt", "x");
    norv::test::write_file(suite / "bin" / "notes.txt", "x");
    ASSERT_TRUE(SetCurrentDirectoryA((suite / "Help").string().c_str()));
    scope_ = help::SuiteLinkScope(FullPath("..\\bin\\help.so"));
    ASSERT_EQ(scope_.programFolders.size(), 2u);
  }

  LinkScope scope_;
};

TEST_F(HelpLinks, ProgramLinksStartOnlyTheSuitesProgramsWithTheirSwitch) {
  struct Case {
    const char* target;
    std::optional<std::vector<std::string>> arguments;  // none: refused
    const char* program;                                // relative to the help folder
  };
  // One blank after the extension separates the switch and the rest stays a single argument: two
  // blanks before "two words" leave " two words", and a lone trailing blank adds none. Folders are
  // judged on the resolved path, so bin/sub/../Tool.exe is accepted, while the path that climbs
  // above the suite is refused. The binary folder shows that sharing the prefix "bin" is not
  // enough.
  const Case cases[] = {
      {"..\\bin\\TellarionPlayer.exe", std::vector<std::string>{"TellarionPlayer"}, "..\\bin\\TellarionPlayer.exe"},
      {"..\\bin\\TellarionPlayer.exe /S", std::vector<std::string>{"TellarionPlayer", "/S"},
       "..\\bin\\TellarionPlayer.exe"},
      {"..\\bin\\Player.EXE  two words", std::vector<std::string>{"Player", " two words"}, "..\\bin\\Player.EXE"},
      {"..\\bin\\Player.exe ", std::vector<std::string>{"Player"}, "..\\bin\\Player.exe"},
      {"../bin/sub/../Tool.exe", std::vector<std::string>{"Tool"}, "..\\bin\\Tool.exe"},
      {"Fhelp.exe", std::vector<std::string>{"Fhelp"}, "Fhelp.exe"},
      {"..\\bin\\notes.txt", std::nullopt, ""},
      {"C:\\Windows\\system32\\cmd.exe", std::nullopt, ""},
      {"/bin/sh.exe", std::nullopt, ""},
      {"..\\bin\\..\\..\\evil.exe", std::nullopt, ""},
      {"..\\binary\\evil.exe", std::nullopt, ""},
      {"", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto launch = help::ProgramForLink(c.target, scope_);
    // A fatal check, because the lines below dereference both optionals.
    ASSERT_EQ(launch.has_value(), c.arguments.has_value()) << c.target;
    if (!launch) continue;
    EXPECT_EQ(launch->arguments, *c.arguments) << c.target;
    EXPECT_EQ(launch->program, FullPath(c.program)) << c.target;
  }
}

TEST_F(HelpLinks, ViewerLinksOpenOnlyContentFilesThatAreNoPrograms) {
  struct Case {
    const char* target;
    bool opens;
  };
  // Case and the kind of slash do not matter, but the file must exist. The last target begins
  // inside the content tree and resolves to bin, so it is refused.
  const Case cases[] = {
      {"..\\Help\\Content\\Fxd\\readme.txt", true}, {"Content/Fxd/README.TXT", true},
      {"..\\Help\\Content\\secret.txt", true},      {"..\\Help\\Content\\Fxd\\missing.txt", false},
      {"..\\Help\\Content\\Fxd\\run.sh", false},    {"..\\Help\\Content\\Fxd\\noext", false},
      {"..\\Help\\Content\\Fxd\\runs.txt", false},
      {"..\\Help\\Content\\Fxd", false},            {"..\\bin\\notes.txt", false},
      {"..\\Help\\Content\\..\\..\\bin\\notes.txt", false},
  };
  for (const Case& c : cases) {
    const auto file = help::FileForViewer(c.target, scope_);
    EXPECT_EQ(file.has_value(), c.opens) << c.target;
    if (file) {
      EXPECT_EQ(*file, FullPath(c.target));
    }
  }
}

}  // namespace
