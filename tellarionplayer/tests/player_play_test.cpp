// The player playing a show end to end, headless: the engine library is loaded by file name from
// the program folder (here a stand-in that records the commands it is given), the show's items
// are played on the show-playing thread, and the program ends with 0 once the show has ended.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "norv/test_support.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PlayerPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("player-play");
    fs::copy_file(norv::test::bin_dir() / "TellarionPlayer", folder_ / "TellarionPlayer");
  }
  void InstallEngine() {
    fs::copy_file(norv::test::bin_dir().parent_path() / "tests" / "recording_vireo.so", folder_ / "vireo.so");
  }
  fs::path WriteShow() {
    std::string show = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
    fs::create_directories(folder_ / "Show" / "Pics");
    for (int i = 0; i < 3; ++i) {
      const std::string name = std::string("p").append(std::to_string(i)) + ".bmp";
      std::ofstream(folder_ / "Show" / "Pics" / name) << "BM";
      show += "\n[Object " + std::to_string(i) + "]\nDuration=1.000000\nDurationEnable=true\nFilename=Pics\\" +
              name + "\nType=2\n";
    }
    const fs::path path = folder_ / "Show" / "three.tlv";
    std::ofstream(path) << show;
    return path;
  }
  int Play(const fs::path& show) { return norv::test::run_tool({(folder_ / "TellarionPlayer").string(), show.string()}); }

  fs::path folder_;
};

TEST_F(PlayerPlayTest, TheEngineFromTheProgramFolderPlaysEveryPictureAndTheProgramEndsWithZero) {
  InstallEngine();
  const fs::path show = WriteShow();
  const int status = Play(show);
  const std::string record = ReadText(folder_ / "engine-record.txt");
  const std::string log = ReadText(folder_ / "TellarionLog.txt");
  EXPECT_EQ(status, 0) << log;
  const std::size_t init = record.find("InitializeAll");
  const std::size_t enter = record.find("_InitPlayMode(");
  const std::size_t first = record.find("cmdGraphicsLoadFile(p0.bmp");
  const std::size_t second = record.find("cmdGraphicsLoadFile(p1.bmp");
  const std::size_t third = record.find("cmdGraphicsLoadFile(p2.bmp");
  const std::size_t leave = record.find("StopPlayMode(");
  ASSERT_NE(leave, std::string::npos) << record;
  EXPECT_LT(init, enter) << record;
  EXPECT_LT(enter, first) << record;
  EXPECT_LT(first, second) << record;
  EXPECT_LT(second, third) << record;
  EXPECT_LT(third, leave) << record;
  EXPECT_NE(log.find("TellarionPlayer: played"), std::string::npos) << log;
}

}  // namespace
}  // namespace tellarionplayer
