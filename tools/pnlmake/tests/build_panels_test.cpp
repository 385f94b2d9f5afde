// Every panel file the build makes survives pnldump --pictures and pnlmake: the description the
// dump writes, with its pictures and sequences beside it, compiles to a file of the same streams,
// byte for byte.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "tool_runs.h"

namespace {

using namespace pnlmake_test;

// The panel files of the build, as the build lists them (tests/panel_files.txt).
std::vector<fs::path> BuildPanelFiles() {
  std::vector<fs::path> files;
  std::ifstream list(norv::test::bin_dir().parent_path() / "tests" / "panel_files.txt");
  for (std::string line; std::getline(list, line);)
    if (!line.empty()) files.emplace_back(line);
  return files;
}

TEST(BuildPanels, EachDumpedWithItsPicturesCompilesToTheSameStreams) {
  const std::vector<fs::path> files = BuildPanelFiles();
  ASSERT_GE(files.size(), 10u) << "the build's list of panel files";
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.string());
    ASSERT_TRUE(fs::exists(file));
    const fs::path folder = norv::test::fresh_dir("build_panel_" + file.stem().string());
    const drivers::DriverRun described = Tool("pnldump", folder, {file.string(), "--pictures", "pictures"});
    ASSERT_EQ(described.status, 0) << described.output;
    ASSERT_TRUE(described.Clean()) << described.output;
    WriteText(folder / "panel.json", described.output);
    const drivers::DriverRun remade = Tool("pnlmake", folder, {"panel.json", "again.pnl"});
    ASSERT_EQ(remade.status, 0) << remade.output;
    ASSERT_TRUE(remade.Clean()) << remade.output;
    EXPECT_FALSE(Streams(file).empty());
    EXPECT_EQ(DifferentStreams(file, folder / "again.pnl"), std::vector<std::string>{});
  }
}

}  // namespace
