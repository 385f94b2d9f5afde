// The show's single-item plays and its master-audio changes with the real engine, headless on
// the virtual clock: previews of a picture, a colour, a fade and an effect show their content in
// the captured frames; an effect step-through shows the frames it is steered to and leaves the
// folder icon at the storyboard's picture size; volume and balance changed during a play reach
// the recorded sound.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "tellarion/show_playback.h"
#include "tellarion/storyboard_view.h"
#include "test_host.h"
#include "test_paths.h"
#include "win/timing.h"

namespace tellarion {
namespace {

namespace fs = std::filesystem;

const bool g_headless = [] {
  return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_DISPLAY", "headless", 1) == 0;
}();

// A colour expected at a point of the 640 x 480 screen (0xRRGGBB).
struct Sample {
  int x, y;
  std::uint32_t rgb;
};
using Look = std::vector<Sample>;

// The placeholder pictures of the content build (content/make_pictures.sh), at points away from
// their edges and gradients' ends.
const Look kAWipe = {{160, 240, 0x6090e0}, {480, 240, 0x204080}};
const Look kBWipe = {{160, 240, 0xc05010}, {480, 240, 0xf0a060}};
const Look kADve = {{160, 240, 0xffffff}, {420, 40, 0x2855c8}};
const Look kBDve = {{420, 240, 0x000000}, {100, 40, 0xe27628}};

// Whether a captured frame has the look, within what a 16-bit play depth and JPEG decoding
// change.
bool Shows(const fs::path& png, const Look& look, int tolerance = 28) {
  norv::desktop::Image image;
  if (!norv::desktop::load_png(png, &image) || image.width < 640 || image.height < 480) return false;
  for (const Sample& s : look) {
    const std::uint32_t pixel = image.at(s.x, s.y);
    for (int shift : {0, 8, 16})
      if (std::abs(int((pixel >> shift) & 0xFF) - int((s.rgb >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

// The captured frames in the order they were shown ("flip-SEQUENCE-MICROSECONDS.png").
std::vector<fs::path> Frames(const fs::path& folder) {
  norv::ddraw::wait_for_captured_frames();
  std::vector<std::pair<unsigned, fs::path>> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    unsigned sequence = 0;
    long long micros = 0;
    if (std::sscanf(entry.path().filename().c_str(), "flip-%u-%lld.png", &sequence, &micros) == 2)
      found.emplace_back(sequence, entry.path());
  }
  std::sort(found.begin(), found.end());
  std::vector<fs::path> frames;
  for (auto& [sequence, path] : found) frames.push_back(std::move(path));
  return frames;
}

// Whether the frames show the looks in this order (others may come between).
::testing::AssertionResult ShowInOrder(const std::vector<fs::path>& frames, const std::vector<Look>& looks,
                                       const std::vector<const char*>& names) {
  std::size_t next = 0;
  for (const fs::path& frame : frames)
    if (next < looks.size() && Shows(frame, looks[next])) ++next;
  if (next == looks.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "no frame shows " << names[next] << " after the earlier ones, in "
                                       << frames.size() << " frames";
}

// A program with the authoring program's storyboard, whose pictures are 80 x 60.
class StoryboardProgram final : public test::TestHostProgram, public StoryboardView {
 public:
  using TestHostProgram::TestHostProgram;
  StoryboardView* GetStoryboard() override { return this; }
  void SelectItem(int) override {}
  int PiconWidth() override { return 80; }
  int PiconHeight() override { return 60; }
};

class ShowRealEngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_headless);
    folder_ = norv::test::fresh_dir("show-real-engine");
    fs::copy_file(norv::test::bin_dir() / "vireo.so", folder_ / "vireo.so");
    fs::copy(norv::test::bin_dir() / "Config", folder_ / "Config");
    frames_ = folder_ / "frames";
    fs::create_directories(frames_);
  }
  void TearDown() override {
    unsetenv("NORV_CAPTURE");
    playback_.reset();
    program_.reset();
    test::DrainMessages();
  }
  // The engine of the program folder started; every frame from here on is captured.
  void Start() {
    program_ = std::make_unique<StoryboardProgram>(folder_);
    ASSERT_TRUE(program_->Initialize());
    show_ = program_->show();
    playback_ = std::make_unique<ShowPlayback>(program_.get(), show_);
    ASSERT_TRUE(playback_->StartEngine()) << std::hex << playback_->last_result();
    ASSERT_EQ(setenv("NORV_CAPTURE", frames_.c_str(), 1), 0);
  }
  // Waits (bounded, in virtual time, which this thread's sleeps let run) until the play waits for
  // the user's command.
  bool WaitPaused() {
    for (int waited = 0; !show_->IsPaused() && playback_->IsRunning() && waited < 600000; waited += 10) Sleep(10);
    return show_->IsPaused();
  }
  // Gives the play each command of the script when it waits for one, then waits for its end.
  void Steer(std::deque<int> script) {
    while (!script.empty()) {
      ASSERT_TRUE(WaitPaused()) << script.size() << " commands left";
      ASSERT_TRUE(show_->SetPlayCommand(script.front()));
      script.pop_front();
    }
    ASSERT_TRUE(playback_->WaitForEnd(120000));
    EXPECT_FALSE(FAILED(playback_->last_result())) << std::hex << playback_->last_result();
  }
  std::string Config(const char* name) const { return test::WinPath(folder_ / "Config" / name); }
  std::string Content(const char* name) const { return test::WinPath(norv::test::bin_dir() / "content" / name); }
  static ShowObject Item(const std::string& file, int kind) {
    ShowObject item(file.c_str());
    item.type = kind;
    return item;
  }
  void Append(const std::string& file, int kind) {
    const ShowObject item = Item(file, kind);
    EXPECT_TRUE(show_->AppendObject(&item));
  }

  fs::path folder_, frames_;
  std::unique_ptr<StoryboardProgram> program_;
  TellarionShow* show_ = nullptr;
  std::unique_ptr<ShowPlayback> playback_;
};

// A picture and a colour stay on the screen until the user moves on.
TEST_F(ShowRealEngineTest, PicturesAndColoursArePreviewedUntilTheUsersCommand) {
  test::WriteBytes(folder_ / "Jade.clr", "Red=20\r\nGreen=160\r\nBlue=90\r\n");
  Start();
  const struct {
    const char* name;
    std::string file;
    bool colour;
    Look look;
  } cases[] = {
      {"picture", Config("BWipe.jpg"), false, kBWipe},
      {"colour", test::WinPath(folder_ / "Jade.clr"), true, {{10, 10, 0x14a05a}, {320, 240, 0x14a05a}, {630, 470, 0x14a05a}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.colour ? show_->PreviewColor(c.file.c_str()) : show_->PreviewPicture(c.file.c_str()));
    ASSERT_TRUE(WaitPaused());
    const std::vector<fs::path> shown = Frames(frames_);
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(Shows(shown.back(), c.look, 12)) << shown.back();
    Steer({kPlayNext});
    for (const fs::path& frame : shown) fs::remove(frame);
  }
  EXPECT_EQ(show_->GetObjectCount(), 0);  // the show itself is untouched
}

// A fade and an effect play from the placeholder picture before them to the one after them.
TEST_F(ShowRealEngineTest, FadesAndEffectsArePreviewedBetweenThePlaceholderPictures) {
  Start();
  ASSERT_TRUE(show_->PreviewFade(Content("Effects/FadeQuick.fde").c_str()));
  Steer({});
  std::vector<fs::path> frames = Frames(frames_);
  EXPECT_TRUE(ShowInOrder(frames, {kADve, kBDve}, {"ADVE.jpg", "BDVE.jpg"}));
  for (const fs::path& frame : frames) fs::remove(frame);

  // A wipe's placeholders are the wipe pictures, unless the effect reads full pictures.
  ASSERT_TRUE(show_->PreviewEffect(Content("Effects/WipeRight.nfx").c_str()));
  Steer({});
  frames = Frames(frames_);
  const bool wipe_pictures = ShowInOrder(frames, {kAWipe}, {"AWipe.jpg"});
  const Look& a = wipe_pictures ? kAWipe : kADve;
  const Look& b = wipe_pictures ? kBWipe : kBDve;
  EXPECT_TRUE(ShowInOrder(frames, {a, b}, {"A", "B"}));
  // Between them the effect shows frames that are neither.
  const auto first_b = std::find_if(frames.begin(), frames.end(), [&](const fs::path& f) { return Shows(f, b); });
  const auto last_a = std::find_if(frames.rbegin(), frames.rend(), [&](const fs::path& f) { return Shows(f, a); });
  ASSERT_NE(first_b, frames.end());
  ASSERT_NE(last_a, frames.rend());
  EXPECT_GT(first_b - last_a.base(), 0) << "no effect frame between the pictures";
}

// The step-through stops on frames of the effect as the user steers it: the middle, the first
// (all A), the last (all B); "next" ends it and keeps the frame as the effect folder's icon.
TEST_F(ShowRealEngineTest, AStepThroughShowsTheFramesItIsSteeredToAndMakesTheFolderIcon) {
  fs::create_directories(folder_ / "Effects");
  fs::copy_file(norv::test::bin_dir() / "content" / "Effects" / "WipeRight.nfx", folder_ / "Effects" / "WipeRight.nfx");
  Start();
  Append(Config("AWipe.jpg"), kContentPicture);
  Append(test::WinPath(folder_ / "Effects" / "WipeRight.nfx"), kContentEffect);
  Append(Config("BWipe.jpg"), kContentPicture);
  ASSERT_TRUE(show_->PlayShowEffectStepThrough(1));
  Steer({kPlayFirst, kPlayLast, kPlayNext});
  const std::vector<fs::path> frames = Frames(frames_);
  const Look middle = {kBWipe[0], kAWipe[1]};  // the wipe has come halfway from the left
  EXPECT_TRUE(ShowInOrder(frames, {kAWipe, middle, kAWipe, kBWipe}, {"A", "the middle frame", "A again", "B"}));

  const std::string icon = test::ReadBytes(folder_ / "Effects" / "_picon.bmp");
  ASSERT_GE(icon.size(), 54u) << "no _picon.bmp";
  EXPECT_EQ(icon.substr(0, 2), "BM");
  auto number = [&](std::size_t at) {
    return std::int32_t(std::uint32_t(std::uint8_t(icon[at])) | std::uint32_t(std::uint8_t(icon[at + 1])) << 8 |
                        std::uint32_t(std::uint8_t(icon[at + 2])) << 16 | std::uint32_t(std::uint8_t(icon[at + 3])) << 24);
  };
  EXPECT_EQ(number(18), 80);
  EXPECT_EQ(std::abs(number(22)), 60);
}

// Per-channel loudness of a recording, in windows of 10 ms.
struct Channels {
  std::vector<double> left, right;
};

Channels Loudness(const fs::path& wav) {
  std::string raw;
  EXPECT_EQ(norv::test::run_tool({"sox", wav.string(), "-t", "raw", "-e", "signed-integer", "-b", "16", "-c", "2", "-r",
                                  "44100", "-"},
                                 &raw),
            0);
  Channels channels;
  constexpr std::size_t kWindow = 441;
  const std::size_t frames = raw.size() / 4;
  for (std::size_t start = 0; start + kWindow <= frames; start += kWindow) {
    double sums[2] = {};
    for (std::size_t i = start; i < start + kWindow; ++i)
      for (int c = 0; c < 2; ++c) {
        const std::size_t at = i * 4 + std::size_t(c) * 2;
        const double sample = std::int16_t(std::uint16_t(std::uint8_t(raw[at]) | std::uint8_t(raw[at + 1]) << 8)) / 32768.0;
        sums[c] += sample * sample;
      }
    channels.left.push_back(std::sqrt(sums[0] / kWindow));
    channels.right.push_back(std::sqrt(sums[1] / kWindow));
  }
  return channels;
}

// The loudness of each stretch of sound at least `min_windows` long: left and right on average.
std::vector<std::pair<double, double>> Tones(const Channels& channels, std::size_t min_windows) {
  std::vector<std::pair<double, double>> tones;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= channels.left.size(); ++i) {
    const bool loud = i < channels.left.size() && std::max(channels.left[i], channels.right[i]) > 0.01;
    if (loud) continue;
    // Skip the ramps at both ends of the stretch.
    if (i - start >= min_windows) {
      double left = 0, right = 0;
      for (std::size_t w = start + 5; w < i - 5; ++w) {
        left += channels.left[w];
        right += channels.right[w];
      }
      tones.emplace_back(left / double(i - start - 10), right / double(i - start - 10));
    }
    start = i + 1;
  }
  return tones;
}

// The user turns the volume down and the balance to the left while the first picture waits; the
// second picture's sound comes at half the volume, from the left only.
TEST_F(ShowRealEngineTest, VolumeAndBalanceChangedDuringAPlayReachTheSound) {
  if (!norv::test::have_tool("sox")) GTEST_FAIL() << "sox is needed";
  const fs::path tone = folder_ / "tone.wav";
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "44100", "-c", "2", "-b", "16", tone.string(), "synth", "1",
                                  "sine", "440", "vol", "0.5"}),
            0);
  const fs::path recorded = folder_ / "sound.wav";
  ASSERT_EQ(setenv("NORV_AUDIO", ("file:" + recorded.string()).c_str(), 1), 0);
  Start();
  ShowObject first = Item(Config("AWipe.jpg"), kContentPicture);
  first.sound_file = test::WinPath(tone);
  first.WaitForInput = true;
  ShowObject second = Item(Config("BWipe.jpg"), kContentPicture);
  second.sound_file = test::WinPath(tone);
  ASSERT_TRUE(show_->AppendObject(&first));
  ASSERT_TRUE(show_->AppendObject(&second));
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  ASSERT_TRUE(WaitPaused());
  Sleep(1500);  // on the virtual clock: the first sound (one second) has played out
  EXPECT_TRUE(show_->AddVolumeChange(-0.25));
  EXPECT_TRUE(show_->AddVolumeChange(-0.25));
  EXPECT_TRUE(show_->AddBalanceChange(-0.5));
  // The first picture's wait leaves the rest to the user; the end waits for the second sound.
  Steer({kPlayNext, kPlayStop});
  playback_.reset();  // the engine leaves and the recording is closed

  const std::vector<std::pair<double, double>> tones = Tones(Loudness(recorded), 60);
  ASSERT_GE(tones.size(), 2u) << "the two pictures' sounds were not recorded";
  const auto [left1, right1] = tones[tones.size() - 2];
  const auto [left2, right2] = tones.back();
  EXPECT_NEAR(right1 / left1, 1.0, 0.1);
  EXPECT_NEAR(left2 / left1, 0.5, 0.1);
  EXPECT_LT(right2, 0.05 * left2);
}

}  // namespace
}  // namespace tellarion
