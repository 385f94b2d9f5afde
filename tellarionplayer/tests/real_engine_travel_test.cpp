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

// A transition's frames in the order shown, a frame repeated at once counted once.
std::vector<std::uint64_t> Distinct(std::vector<std::uint64_t> frames) {
  frames.erase(std::unique(frames.begin(), frames.end()), frames.end());
  return frames;
}

// Each name an effect description of an unpacked package gives (its effect, its aux pictures),
// as the host path it names beside the description; empty when the name leaves `unpacked`.
std::vector<std::pair<std::string, fs::path>> DescribedFiles(const fs::path& description, const fs::path& unpacked) {
  std::vector<std::pair<std::string, fs::path>> named;
  std::istringstream lines(ReadText(description));
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    const std::string key = line.substr(0, equals);
    if (key != "EffectFilename" && key.rfind("AuxSource", 0) != 0) continue;
    std::string value = line.substr(equals + 1);
    std::replace(value.begin(), value.end(), '\\', '/');
    const fs::path path = (description.parent_path() / value).lexically_normal();
    const std::string root = unpacked.lexically_normal().string() + "/";
    named.push_back({line, path.string().rfind(root, 0) == 0 ? path : fs::path()});
  }
  return named;
}

// The package alone carries the show: nothing records where the suite's content is (only the
// player is recorded as installed), the packager runs from an unrelated folder, and the unpacked
// show plays from another one with a relative path. Each description in the package names its
// effect and pictures beside itself, inside the unpacked folder, and every transition (each
// effect's among them) shows the frames the original shows when it is played from the content
// folder.
TEST_F(RealEngineTravelTest, TheUnpackedFolderAlonePlaysEveryEffectAsTheOriginal) {
  const fs::path content = norv::test::bin_dir() / "content";
  const fs::path original = content / "Shows" / "Demo.tlv";
  if (!fs::exists(original)) GTEST_SKIP() << "the content build made no demo show";
  const std::string regtool = (norv::test::bin_dir() / "regtool").string();
  const std::string player = "C:" + (folder_ / "TellarionPlayer.exe").string();
  std::string windows_player = player;
  std::replace(windows_player.begin(), windows_player.end(), '/', '\\');
  ASSERT_EQ(norv::test::run_tool(
                {regtool, "set", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norv\\Wexlo", "TellarionPlayer", "sz", windows_player}),
            0);
  // (Another test of this process may have recorded the content.)
  norv::test::run_tool({regtool, "delete", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norv\\Wexlo", "Content"});
  std::string registry;
  norv::test::run_tool({regtool, "dump", "HKEY_LOCAL_MACHINE\\SOFTWARE\\Norv\\Wexlo"}, &registry);
  ASSERT_EQ(registry.find("Content"), std::string::npos) << registry;

  const fs::path packing = folder_ / "Packing";
  fs::create_directories(packing);
  std::string output;
  ASSERT_EQ(norv::test::run_tool({"env", "-C", packing.string(), (norv::test::bin_dir() / "packshow").string(),
                                  original.string(), "Demo.exe", "--quality", "100"},
                                 &output),
            0)
      << output;
  fs::permissions(packing / "Demo.exe", fs::perms::owner_exec, fs::perm_options::add);
  ASSERT_EQ(norv::test::run_tool({"env", "-C", packing.string(), "NORV_PROCESS_LOG=" + (folder_ / "starts.log").string(),
                                  "./Demo.exe", "--unpack", "Demo.exe", "--to", "../Received/Demo", "--temp",
                                  "Installer"},
                                 &output),
            0)
      << output;
  const fs::path unpacked = folder_ / "Received" / "Demo";

  std::size_t descriptions = 0;
  for (const auto& entry : fs::recursive_directory_iterator(unpacked)) {
    if (entry.path().extension() != ".dve") continue;
    ++descriptions;
    const auto named = DescribedFiles(entry.path(), unpacked);
    EXPECT_FALSE(named.empty()) << entry.path();
    for (const auto& [line, path] : named) {
      SCOPED_TRACE(entry.path().filename().string() + ": " + line);
      EXPECT_FALSE(path.empty()) << "names a file outside the unpacked folder";
      EXPECT_TRUE(!path.empty() && fs::is_regular_file(path)) << path;
    }
  }
  EXPECT_GE(descriptions, 1u);

  ASSERT_EQ(Play(original.string(), content, folder_ / "original-frames", folder_ / "original.wav"), 0) << Log();
  fs::remove(folder_ / "TellarionLog.txt");
  fs::create_directories(folder_ / "unpacked-frames");
  const int status = norv::test::run_tool(
      {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", "env", "-C", elsewhere_.string(), "NORV_DISPLAY=headless",
       "NORV_CLOCK=virtual", "NORV_CAPTURE=" + (folder_ / "unpacked-frames").string(),
       "NORV_AUDIO=file:" + (folder_ / "unpacked.wav").string(), (folder_ / "TellarionPlayer").string(),
       "../Received/Demo/Demo.tlv"},
      &output);
  EXPECT_EQ(status, 0) << output << Log();
  EXPECT_EQ(output.find("norv: dialog"), std::string::npos) << output;
  EXPECT_NE(Log().find("(17 items), result 00000000"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("reported by"), std::string::npos) << Log();

  const Played before = Read(folder_ / "original-frames"), after = Read(folder_ / "unpacked-frames");
  ASSERT_EQ(before.holds.size(), 9u);
  EXPECT_EQ(after.holds, before.holds);
  ASSERT_EQ(after.transitions.size(), before.transitions.size());
  for (std::size_t i = 0; i < before.transitions.size(); ++i) {
    SCOPED_TRACE("transition into hold " + std::to_string(i));
    ASSERT_FALSE(before.transitions[i].empty());
    // A flip that falls a field later shows its frame twice; every frame of the effect is there,
    // in its order, and no other.
    EXPECT_EQ(Distinct(after.transitions[i]), Distinct(before.transitions[i]));
  }
}

// An effect description whose effect is gone stops the show at that effect with the engine's
// message, and the message names the file that could not be opened.
TEST_F(RealEngineTravelTest, AnEffectWhoseFileIsGoneStopsTheShowWithAMessageNamingIt) {
  const fs::path show_folder = folder_ / "Gone";
  test::WriteFlatShow(show_folder, {{0x204080, 0.5, nullptr}, {0x804020, 0.5, nullptr}}, nullptr);
  std::ofstream(show_folder / "iris.dve") << "EffectFilename=Effects\\Gone.nfx\r\nAuxSource1=Pics\\p0.bmp\r\n";
  std::ofstream(show_folder / "gone.tlv")
      << "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n\n[Object 0]\nDuration=0.5\n"
         "Filename=Pics\\p0.bmp\nType=2\n\n[Object 1]\nFilename=iris.dve\nType=5\n\n[Object 2]\n"
         "Duration=0.5\nFilename=Pics\\p1.bmp\nType=2\n";
  fs::remove(folder_ / "TellarionLog.txt");
  std::string output;
  const int status = norv::test::run_tool(
      {"sh", "-c", "exec \"$0\" \"$@\" 2>&1", "env", "-C", elsewhere_.string(), "NORV_DISPLAY=headless",
       "NORV_CLOCK=virtual", "NORV_AUDIO=null", (folder_ / "TellarionPlayer").string(), (show_folder / "gone.tlv").string()},
      &output);
  EXPECT_EQ(status, 1) << output;
  std::string gone = "C:" + (elsewhere_ / "Effects" / "Gone.nfx").string();
  std::replace(gone.begin(), gone.end(), '/', '\\');
  // The engine's own text, then the file.
  const std::size_t text = output.find("An error occurred in the VIREO.DLL library.");
  const std::size_t named = output.find("Unable to open file:  " + gone);
  EXPECT_NE(text, std::string::npos) << output;
  EXPECT_NE(named, std::string::npos) << output;
  EXPECT_LT(text, named) << output;
  EXPECT_NE(Log().find("    Unable to open file:  " + gone), std::string::npos) << Log();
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
