// The authoring program run as a person runs it to show a show, headless on the virtual clock:
// "/AUTOPLAY:" with the demo show that the content build makes, the engine and picture library
// of this build registered in the test's own registry, started from the content folder. The show
// plays to its end (frames presented, sound written), the program ends by itself with status 0,
// and the scratch show of the program folder is gone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "norv/test_support.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(AutoplayRun, TheDemoShowPlaysToItsEndAndTheProgramEndsItself) {
  const fs::path content = norv::test::bin_dir() / "content";
  const fs::path show = content / "Shows" / "Demo.tlv";
  if (!fs::exists(show)) GTEST_SKIP() << "the content build made no demo show";
  const fs::path folder = norv::test::fresh_dir("tellarion-autoplay");
  // The program keeps its log and settings beside itself: it runs from its own folder.
  fs::copy_file(norv::test::bin_dir() / "Tellarion", folder / "Tellarion");
  for (const char* server : {"vireo.so", "pixvert2.so", "zxr_mmx.so", "ctlkit2.so"}) {
    fs::copy_file(norv::test::bin_dir() / server, folder / server);
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s", (folder / server).string()}), 0)
        << server;
  }
  std::ofstream(folder / "LastShow.tlv") << "scratch";
  const fs::path frames = folder / "frames";
  const fs::path sound = folder / "sound.wav";
  std::string output;
  const int status = norv::test::run_tool(
      {"env", "-C", content.string(), "NORV_DISPLAY=headless", "NORV_CLOCK=virtual", "NORV_CAPTURE=" + frames.string(),
       "NORV_AUDIO=file:" + sound.string(), (folder / "Tellarion").string(), "/AUTOPLAY:" + show.string()},
      &output);
  const std::string log = ReadText(folder / "TellarionLog.txt");
  EXPECT_EQ(status, 0) << output << log;
  EXPECT_EQ(log.find("could not be played"), std::string::npos) << log;
  ASSERT_TRUE(fs::exists(frames));
  EXPECT_GT(std::distance(fs::directory_iterator(frames), fs::directory_iterator{}), 20);
  ASSERT_TRUE(fs::exists(sound));
  EXPECT_GT(fs::file_size(sound), 44u * 100);
  EXPECT_FALSE(fs::exists(folder / "LastShow.tlv"));
}

}  // namespace
}  // namespace tellarion::app
