// The road from a show's author to its audience, with the real engine, headless on the virtual
// clock: the player and the content registered as the player's installer leaves them, the demo
// show packed, unpacked by the opener into a new folder and played from an unrelated folder with a
// relative path; a show that waits for input nobody can give; sounds in the formats today's
// tools write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "support/played_show.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;
using test::CapturedFrame;
using test::Hold;
using test::ReadText;

class RealEngineTravelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("real-engine-travel");
    ASSERT_TRUE(test::InstallPlayer(folder_));
    elsewhere_ = folder_ / "Elsewhere";
    fs::create_directories(elsewhere_);
  }
  // Plays a show headless from `start_folder`, its frames into `frames` and its sound into
  // `sound`; the player's log is emptied first.
  int Play(const std::string& show, const fs::path& start_folder, const fs::path& frames, const fs::path& sound) {
    fs::remove(folder_ / "TellarionLog.txt");
    fs::create_directories(frames);
    return test::PlayHeadless(folder_, show, start_folder,
                              {"NORV_CAPTURE=" + frames.string(), "NORV_AUDIO=file:" + sound.string()});
  }
  std::string Log() const { return ReadText(folder_ / "TellarionLog.txt"); }

  fs::path folder_, elsewhere_;
};

// The frames shown between two holds (the transition into each hold) and the holds themselves.
struct Played {
  std::vector<std::uint64_t> holds;
  std::vector<std::vector<std::uint64_t>> transitions;
};

Played Read(const fs::path& frames_folder) {
  const std::vector<CapturedFrame> frames = test::CapturedFrames(frames_folder);
  const std::vector<Hold> holds = test::Holds(frames);
  Played played;
  std::size_t next = 0;
  for (const Hold& hold : holds) {
    std::vector<std::uint64_t> transition;
    for (; next < frames.size() && frames[next].shown_us < hold.start_us; ++next)
      if (frames[next].shown_us >= hold.transition_start_us) transition.push_back(test::PixelHash(frames[next].file));
    ++next;
    played.holds.push_back(test::PixelHash(hold.file));
    played.transitions.push_back(std::move(transition));
  }
  return played;
}

// Packed with the pictures and sounds as they are (quality 100), unpacked by the opener into a new
// folder, and played from an unrelated folder with a relative path: the play succeeds without a
// report and shows every item as the original show does. The opener finds the player through
// the registry, as the installer leaves it. Transition frames can fall a field apart between two
// plays, so each transition is compared by the frames it is made of.
TEST_F(RealEngineTravelTest, APackedDemoUnpackedIntoANewFolderPlaysEveryItemAsTheOriginal) {
  const fs::path content = norv::test::bin_dir() / "content";
  const fs::path original = content / "Shows" / "Demo.tlv";
  if (!fs::exists(original)) GTEST_SKIP() << "the content build made no demo show";
  ASSERT_EQ(norv::test::run_tool({"bash", (norv::test::source_dir() / "tools" / "register-player.sh").string(),
                                  folder_.string(), content.string(), (norv::test::bin_dir() / "regtool").string()}),
            0);

  std::string output;
  ASSERT_EQ(norv::test::run_tool({"env", "-C", folder_.string(), (norv::test::bin_dir() / "packshow").string(),
                                  original.string(), "Demo.exe", "--quality", "100"},
                                 &output),
            0)
      << output;
  fs::permissions(folder_ / "Demo.exe", fs::perms::owner_exec, fs::perm_options::add);
  const fs::path starts = folder_ / "starts.log";
  ASSERT_EQ(norv::test::run_tool({"env", "-C", folder_.string(), "NORV_PROCESS_LOG=" + starts.string(), "./Demo.exe",
                                  "--unpack", "Demo.exe", "--to", "Received/Demo", "--temp", "Installer"},
                                 &output),
            0)
      << output;
  // The opener started the registered player with the unpacked show (the log doubles backslashes).
  EXPECT_EQ(ReadText(starts), (folder_ / "TellarionPlayer").string() + "\tReceived/Demo\\\\Demo.tlv\n");

  ASSERT_EQ(Play(original.string(), elsewhere_, folder_ / "original-frames", folder_ / "original.wav"), 0) << Log();
  ASSERT_EQ(Play("../Received/Demo/Demo.tlv", elsewhere_, folder_ / "unpacked-frames", folder_ / "unpacked.wav"), 0)
      << Log();
  EXPECT_NE(Log().find("(17 items), result 00000000"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("reported by"), std::string::npos) << Log();

  const Played before = Read(folder_ / "original-frames"), after = Read(folder_ / "unpacked-frames");
  ASSERT_EQ(before.holds.size(), 9u);
  EXPECT_EQ(after.holds, before.holds);
  ASSERT_EQ(after.transitions.size(), before.transitions.size());
  for (std::size_t i = 0; i < before.transitions.size(); ++i) {
    SCOPED_TRACE("transition into hold " + std::to_string(i));
    const std::set<std::uint64_t> made_of(before.transitions[i].begin(), before.transitions[i].end());
    std::size_t shared = 0;
    for (std::uint64_t frame : after.transitions[i]) shared += made_of.count(frame);
    // A cross-fade standing in for an effect would share none of its frames.
    EXPECT_GE(double(shared), 0.9 * double(after.transitions[i].size()));
    EXPECT_LE(std::max(before.transitions[i].size(), after.transitions[i].size()) -
                  std::min(before.transitions[i].size(), after.transitions[i].size()),
              2u);
  }
}

// The flags sample waits for input on its first item; on the headless display nobody can give
// it. The run ends on its own with a message instead of running the clock (and the recorded
// sound) on for ever.
TEST_F(RealEngineTravelTest, AShowWaitingForInputHeadlessEndsWithAMessage) {
  const fs::path show = norv::test::bin_dir() / "content" / "Shows" / "Flags.tlv";
  if (!fs::exists(show)) GTEST_SKIP() << "the content build made no flags show";
  const fs::path sound = folder_ / "flags.wav";
  fs::remove(folder_ / "TellarionLog.txt");
  fs::create_directories(folder_ / "frames");
  // A wall-clock guard: a run that never ends fails here instead of filling the disk.
  const int status = norv::test::run_tool({"timeout", "60", "env", "-C", elsewhere_.string(), "NORV_DISPLAY=headless",
                                           "NORV_CLOCK=virtual", "NORV_AUDIO=file:" + sound.string(),
                                           "NORV_CAPTURE=" + (folder_ / "frames").string(),
                                           (folder_ / "TellarionPlayer").string(), show.string()});
  EXPECT_EQ(status, 1);
  EXPECT_NE(Log().find("waits for a key or a click, which cannot come on the headless display"), std::string::npos)
      << Log();
  ASSERT_TRUE(fs::exists(sound));
  EXPECT_LT(fs::file_size(sound), 100u * 1024 * 1024);
  // The first picture was shown before the wait.
  EXPECT_FALSE(test::CapturedFrames(folder_ / "frames").empty());
}

// A background sound in the formats today's tools write: what the mixer plays is heard, and what
// it cannot play is refused by the engine's code with a message naming the file, never played as
// noise.
TEST_F(RealEngineTravelTest, BackgroundSoundsPlayOrAreRefusedByName) {
  const struct {
    const char* name;
    std::vector<std::string> format;  // sox's output options
    bool plays;
  } cases[] = {
      {"sixteen.wav", {"-b", "16"}, true},
      {"ninety-six.wav", {"-r", "96000", "-b", "16"}, true},
      {"twenty-four.wav", {"-b", "24"}, false},
      {"float.wav", {"-e", "floating-point", "-b", "32"}, false},
      {"three.wav", {"-c", "3", "-b", "16"}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path show_folder = folder_ / (std::string("Show-") + c.name);
    fs::create_directories(show_folder);
    std::vector<std::string> sox = {"sox", "-n", "-r", "44100", "-c", "2"};
    sox.insert(sox.end(), c.format.begin(), c.format.end());
    sox.insert(sox.end(), {(show_folder / c.name).string(), "synth", "2", "sine", "330", "vol", "0.5"});
    ASSERT_EQ(norv::test::run_tool(sox), 0);
    const fs::path show = test::WriteFlatShow(show_folder, {{0x204080, 1.0, nullptr}}, c.name);
    const fs::path recorded = show_folder / "recorded.wav";
    const int status = Play(show.string(), elsewhere_, show_folder / "frames", recorded);
    if (c.plays) {
      EXPECT_EQ(status, 0) << Log();
      const test::RecordedSound heard(recorded);
      ASSERT_TRUE(heard.read());
      const auto start = heard.ShowSoundStart(1.0);
      ASSERT_TRUE(start.has_value());
      EXPECT_GT(heard.Rms(*start, 0.5), 0.1);
    } else {
      EXPECT_EQ(status, 1) << Log();
      EXPECT_NE(Log().find("0xE820000E"), std::string::npos) << Log();
      EXPECT_NE(Log().find("Invalid audio file:  "), std::string::npos) << Log();
      EXPECT_NE(Log().find(c.name), std::string::npos) << Log();
    }
  }
}

}  // namespace
}  // namespace tellarionplayer
