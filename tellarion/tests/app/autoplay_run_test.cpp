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

// A show whose file asks to loop still plays once: the program ends by itself after its last
// item, and the file still asks to loop afterwards. (The demo show with Loop=true, in a copy of
// the content folder, so that its content is found where it names it.) Without the end the run
// would go on until the bound of `timeout` below ends it.
TEST(AutoplayRun, ALoopingShowPlaysOnceAndTheProgramEnds) {
  const fs::path demo = norv::test::bin_dir() / "content" / "Shows" / "Demo.tlv";
  if (!fs::exists(demo)) GTEST_SKIP() << "the content build made no demo show";
  const fs::path folder = norv::test::fresh_dir("tellarion-autoplay-loop");
  const fs::path content = folder / "content";
  fs::copy(norv::test::bin_dir() / "content", content, fs::copy_options::recursive);
  fs::copy_file(norv::test::bin_dir() / "Tellarion", folder / "Tellarion");
  for (const char* server : {"vireo.so", "pixvert2.so", "zxr_mmx.so", "ctlkit2.so"}) {
    fs::copy_file(norv::test::bin_dir() / server, folder / server);
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s", (folder / server).string()}), 0)
        << server;
  }
  std::string text = ReadText(demo);
  const std::size_t show_object = text.find("[Show Object]");
  ASSERT_NE(show_object, std::string::npos);
  text.insert(text.find('\n', show_object) + 1, "Loop=true\r\n");
  const fs::path looping = content / "Shows" / "DemoLooping.tlv";
  norv::test::write_file(looping, text);
  std::string output;
  const int status = norv::test::run_tool(
      {"timeout", "300", "env", "-C", content.string(), "NORV_DISPLAY=headless", "NORV_CLOCK=virtual", "NORV_AUDIO=null",
       (folder / "Tellarion").string(), "/AUTOPLAY:" + looping.string()},
      &output);
  const std::string after = ReadText(looping);
  EXPECT_EQ(status, 0) << output << ReadText(folder / "TellarionLog.txt");
  EXPECT_NE(after.find("Loop=true"), std::string::npos);
}

}  // namespace
}  // namespace tellarion::app
