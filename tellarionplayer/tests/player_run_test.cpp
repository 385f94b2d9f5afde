// The player program run as a person runs it, headless: a show named on the command line is
// read and walked once; a show that does not exist gets its message (answered headless by its
// button, and written to standard error) and no play; without an engine in the folder nothing is read and the program ends
// with 1.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "norv/test_support.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

class PlayerRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("player");
    // The player keeps its log in its program folder: each test runs its own copy.
    player_ = folder_ / "TellarionPlayer";
    fs::copy_file(norv::test::bin_dir() / "TellarionPlayer", player_);
  }
  // A stand-in engine that records its commands, loaded by file name from the program folder.
  void InstallEngine() {
    fs::copy_file(norv::test::bin_dir().parent_path() / "tests" / "recording_vireo.so", folder_ / "vireo.so");
  }
  std::string Log() const {
    std::ifstream in(folder_ / "TellarionLog.txt");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  fs::path folder_, player_;
};

TEST_F(PlayerRunTest, ACommandLineShowIsReadAndTheProgramEnds) {
  InstallEngine();
  std::string show = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    Write(folder_ / "Show Folder" / "Pics" / name, "BM");
    show += "\n[Object " + std::to_string(i) + "]\nFilename=Pics\\" + name + "\nType=2\n";
  }
  const fs::path show_path = folder_ / "Show Folder" / "three.tlv";
  Write(show_path, show);
  // The path has a blank: the whole tail is one path, as the arguments come joined.
  EXPECT_EQ(norv::test::run_tool({player_.string(), (folder_ / "Show").string(), "Folder/three.tlv"}), 0);
  EXPECT_NE(Log().find("read " + show_path.string() + " (3 items)"), std::string::npos) << Log();
  EXPECT_NE(Log().find("result 00000000"), std::string::npos) << Log();
}

TEST_F(PlayerRunTest, AMissingShowGetsItsMessageAndNothingPlays) {
  InstallEngine();
  const fs::path gone = folder_ / "gone.tlv";
  std::string output;
  EXPECT_EQ(norv::test::run_tool({"sh", "-c", "exec \"$0\" \"$@\" 2>&1", player_.string(), gone.string()}, &output),
            0);
  EXPECT_EQ(Log().find("read "), std::string::npos) << Log();
  // Headless, nobody reads the message: standard error says it, and how it was answered.
  EXPECT_NE(output.find("  The requested show file (" + gone.string() + ") cannot be found or read.\n"),
            std::string::npos)
      << output;
  EXPECT_NE(output.find("answered by its default button 1 \"OK\""), std::string::npos) << output;
}

TEST_F(PlayerRunTest, WithoutAnEngineNothingIsReadAndTheProgramEndsWithOne) {
  const fs::path show_path = folder_ / "one.tlv";
  Write(show_path, "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n");
  EXPECT_EQ(norv::test::run_tool({player_.string(), show_path.string()}), 1);
  EXPECT_NE(Log().find("the engine could not be started"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("read "), std::string::npos) << Log();
}

}  // namespace
}  // namespace tellarionplayer
