// The player program with the real engine, end to end and headless on the virtual clock, as a
// person who received a show runs it: the engine and picture library registered in a fresh
// registry, the player started from the content folder (effect descriptions name their
// pictures relative to it) with the show's path, every presented frame captured and the sound
// recorded. Checked: the exit status and the log line of the play; the frame held on screen for
// each item; the sound at the times the items put it there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"
#include "support/played_show.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;
using test::Hold;
using test::ReadText;
using test::RecordedSound;

using test::FlatPicture;

class RealEnginePlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("real-engine-play");
    ASSERT_TRUE(test::InstallPlayer(folder_));
    frames_ = folder_ / "frames";
    sound_ = folder_ / "sound.wav";
  }

  // Plays a show from the working folder `start_folder`, capturing every frame and the sound.
  int Play(const fs::path& show, const fs::path& start_folder) {
    return test::PlayHeadless(folder_, show, start_folder,
                              {"NORV_CAPTURE=" + frames_.string(), "NORV_AUDIO=file:" + sound_.string()});
  }
  std::string Log() const { return ReadText(folder_ / "TellarionLog.txt"); }

  fs::path folder_, frames_, sound_;
};

// Three flat pictures over a quiet looping hum, the last two each with a loud tone of one second:
// each picture's hold shows its colour for at least its duration, the trailer ends on black, and
// the tones sound for their length as the pictures appear.
TEST_F(RealEnginePlayTest, AThreePictureShowPlaysItsPicturesAndSoundsAtTheirTimes) {
  const fs::path show_folder = folder_ / "Show";
  fs::create_directories(show_folder);
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", (show_folder / "hum.wav").string(),
                                  "synth", "2", "sine", "220", "vol", "0.2"}),
            0);
  ASSERT_EQ(norv::test::run_tool({"sox", "-n", "-r", "22050", "-b", "16", "-c", "1", (show_folder / "tone.wav").string(),
                                  "synth", "1", "sine", "1000", "vol", "0.8"}),
            0);
  const std::vector<FlatPicture> items{{0xc03020, 1.0, nullptr}, {0x20a040, 2.0, "tone.wav"}, {0x2040c0, 1.0, "tone.wav"}};
  const fs::path show = test::WriteFlatShow(show_folder, items, "hum.wav");

  ASSERT_EQ(Play(show, show_folder), 0) << Log();
  EXPECT_NE(Log().find("TellarionPlayer: played " + show.string() + " (3 items), result 00000000"), std::string::npos)
      << Log();

  const auto frames = test::CapturedFrames(frames_);
  ASSERT_FALSE(frames.empty());
  const std::vector<Hold> holds = test::Holds(frames);
  // One hold per picture, then the black the trailer fades to.
  ASSERT_EQ(holds.size(), 4u);
  for (int i = 0; i < 3; ++i) {
    // 8-bit play maps a flat colour to the nearest palette entry.
    EXPECT_TRUE(test::FrameIsFlatColour(holds[i].file, items[i].rgb, 12)) << "item " << i;
    // A hold lasts at least the picture's duration (a cut comes at a vertical blank, a field early
    // at most), and the next cut or the trailer follows within the time the engine prepares it.
    EXPECT_GE(holds[i].seconds(), items[i].duration - 0.02) << "item " << i;
    EXPECT_LE(holds[i].seconds(), items[i].duration + 2.0) << "item " << i;
  }
  EXPECT_TRUE(test::FrameIsFlatColour(holds[3].file, 0x000000, 0));

  const RecordedSound sound(sound_);
  ASSERT_TRUE(sound.read());
  const auto start = sound.ShowSoundStart();
  ASSERT_TRUE(start.has_value());
  const double hum = sound.Rms(*start + 0.1, 0.8);
  EXPECT_GT(hum, 0.05);
  // The tone (four times the hum) sounds once with each of the last two pictures, for its one
  // second; the recording keeps the show's time while the hum plays, so the tones lie as far
  // apart as the pictures' cuts.
  const auto first_tone = sound.FirstAbove(3 * hum, *start, sound.seconds(), 0.01);
  ASSERT_TRUE(first_tone.has_value());
  const auto second_tone = sound.FirstAbove(3 * hum, *first_tone + 1.1, sound.seconds(), 0.01);
  ASSERT_TRUE(second_tone.has_value());
  EXPECT_NEAR(*second_tone - *first_tone, double(holds[2].start_us - holds[1].start_us) / 1e6, 0.04);
  for (double tone : {*first_tone, *second_tone}) {
    EXPECT_GT(sound.Rms(tone + 0.05, 0.9), 3 * hum) << tone;
    EXPECT_NEAR(sound.Rms(tone - 0.5, 0.45), hum, 0.25 * hum) << tone;
  }
  // Between the tones only the hum; the trailer fades it out to silence at the end.
  EXPECT_NEAR(sound.Rms(*first_tone + 1.1, 0.8), hum, 0.25 * hum);
  EXPECT_LT(sound.Rms(sound.seconds() - 0.2, 0.2), 0.25 * hum);
}

// The demo show that the content build puts into the program folder, from start to end. Its
// pictures, colours, effects and fades lead to nine holds (the picture or colour items, the
// last the black colour the show ends on). The held frames are compared by pixel hash: each is
// the engine's final composition of a fully loaded picture at the play depth, which depends on
// the picture decoders, the depth (ranked by the engine's display analysis, which on the
// virtual clock comes out the same every run) and the palette, never on when a flip fell
// against the vertical blank. The transition frames between them are not compared: they can
// shift by a field between runs. NORV_PRINT_HOLDS=1 prints the holds and sounds found.
TEST_F(RealEnginePlayTest, TheDemoShowPlaysToTheEndWithItsPicturesAndSoundsAtTheirTimes) {
  const fs::path content = norv::test::bin_dir() / "content";
  const fs::path show = content / "Shows" / "Demo.tlv";
  if (!fs::exists(show)) GTEST_SKIP() << "the content build made no demo show";
  ASSERT_EQ(Play(show, content), 0) << Log();
  EXPECT_NE(Log().find("TellarionPlayer: played " + show.string() + " (17 items), result 00000000"),
            std::string::npos)
      << Log();

  // Per hold: its golden hash, the item's duration, whether a fade leads away from it or to
  // it, and the item's sound delay in seconds when the item has a sound.
  //
  // The engine times a fade from its display analysis: the wait before a fade is shortened by
  // the fade's estimated set-up time, and a sound that follows a fade waits for its estimated
  // length. On the virtual clock the set-up work itself takes no time and the analysis's
  // measurements depend on how the threads met, so around fades the hold is shorter than the
  // duration and the sound is off the picture by as much as those estimates, which differ
  // from one analysis to the next; elsewhere the times are those of the show.
  const struct {
    const char* item;
    const char* hash;
    double duration;
    bool fade_after;
    bool fade_before;
    std::optional<double> sound_delay;
  } expected[] = {
      {"Landscape.jpg fitted", "d54c2e7471790712", 4.0, false, false, 0.0},
      {"Landscape.jpg at scale 1", "c09c2cd95fc2bb85", 2.0, false, false, 0.5},
      {"Harbour.tif", "500d31d66977f4cc", 4.0, true, false, 0.0},
      {"Sunset.clr", "b82820537109c4c4", 1.5, false, true, std::nullopt},
      {"Portrait.jpg", "f12d1721a272c16f", 2.0, false, false, std::nullopt},
      {"Star.png", "7c9a73968ac6b4c5", 2.0, false, false, 0.0},
      {"Tiles.bmp", "f01c09e37ed14fbc", 2.0, false, false, std::nullopt},
      {"OddLandscape.jpg", "dfc30ce8b47dca91", 2.0, true, false, std::nullopt},
      {"Black.clr", "79dea6df96a0a4c4", 3.0, false, true, 0.0},
  };
  const auto frames = test::CapturedFrames(frames_);
  ASSERT_FALSE(frames.empty());
  const std::vector<Hold> holds = test::Holds(frames);
  if (std::getenv("NORV_PRINT_HOLDS") != nullptr)
    for (const Hold& hold : holds)
      std::printf("hold at %.3f s for %.3f s: %s %s\n", double(hold.start_us) / 1e6, hold.seconds(),
                  test::HashText(test::PixelHash(hold.file)).c_str(), hold.file.filename().c_str());
  ASSERT_EQ(holds.size(), std::size(expected));
  for (std::size_t i = 0; i < holds.size(); ++i) {
    EXPECT_EQ(test::HashText(test::PixelHash(holds[i].file)), expected[i].hash) << expected[i].item;
    // The last hold lasts until the end of the play; the others at least their item's
    // duration (a field less where the cut fell early in one), and then the next transition
    // comes within the time the engine takes to prepare it.
    if (i + 1 == holds.size()) continue;
    if (!expected[i].fade_after) {
      EXPECT_GE(holds[i].seconds(), expected[i].duration - 0.02) << expected[i].item;
    }
    EXPECT_LE(holds[i].seconds(), expected[i].duration + 2.0) << expected[i].item;
  }

  // The music loops under the whole show; the narration and the chime are found in the band
  // of speech, above the music's chords and drums.
  const RecordedSound sound(sound_);
  const RecordedSound voice(sound_, {"sinc", "700-3000"});
  ASSERT_TRUE(sound.read());
  ASSERT_TRUE(voice.read());
  const auto start = sound.ShowSoundStart();
  ASSERT_TRUE(start.has_value());
  // The header starts the music, then pauses a second before the first picture fades in.
  const double music = sound.Rms(*start, 1.0);
  const double speech = 2.0 * voice.Rms(*start, 1.0);
  EXPECT_GT(music, 0.02);
  // The trailer fades the music out over its last two seconds; until then it never stops.
  for (double at = *start; at + 1.0 <= sound.seconds() - 2.5; at += 1.0)
    EXPECT_GT(sound.Rms(at, 1.0), 0.5 * music) << "no music at " << at << " s";
  EXPECT_LT(sound.Rms(sound.seconds() - 0.2, 0.2), 0.25 * music);

  // While the music plays the recording keeps the show's time. It is set against the frames'
  // virtual time by the harbour picture's narration, which starts as the effect before it ends;
  // the header's one-second pause gives the first guess of where to look.
  const std::size_t harbour = 2;
  const double first_frame = double(frames.front().shown_us) / 1e6;
  auto guess = [&](std::int64_t virtual_us) { return *start + double(virtual_us) / 1e6 - (first_frame - 1.0); };
  const auto anchor = voice.FirstAbove(speech, guess(holds[harbour].transition_start_us) - 0.3, voice.seconds(), 0.05);
  ASSERT_TRUE(anchor.has_value()) << "no narration with the harbour picture";
  EXPECT_NEAR(*anchor, guess(holds[harbour].start_us), 0.6);
  auto recorded_at = [&](std::int64_t virtual_us) { return *anchor + double(virtual_us - holds[harbour].start_us) / 1e6; };

  for (std::size_t i = 0; i < holds.size(); ++i) {
    if (!expected[i].sound_delay) continue;
    // Before the transition that leads to the item, its sound has not started.
    const double transition = recorded_at(holds[i].transition_start_us);
    EXPECT_LT(voice.Rms(transition - 0.6, 0.5), speech) << expected[i].item << " sounds early";
    const auto onset = voice.FirstAbove(speech, transition - 0.1, voice.seconds(), 0.05);
    ASSERT_TRUE(onset.has_value()) << expected[i].item << " has no sound";
    const double shown = recorded_at(holds[i].start_us);
    if (std::getenv("NORV_PRINT_HOLDS") != nullptr)
      std::printf("%s: shown at %.3f s, its sound heard at %.3f s of the recording\n", expected[i].item, shown, *onset);
    if (i == 0) {
      // The first picture's sound follows its fade-in from black, of 1.25 s at most.
      EXPECT_GE(*onset, shown - 0.3) << expected[i].item;
      EXPECT_LE(*onset, shown + 1.25) << expected[i].item;
    } else if (expected[i].fade_before) {
      // After a fade the sound waits for the fade's estimated length: it starts once the fade
      // has begun, and (the trailer waiting for the last sound) ends before the music fades out.
      EXPECT_GE(*onset, transition - 0.3) << expected[i].item;
      EXPECT_LE(*onset + 1.0, sound.seconds() - 2.0) << expected[i].item;
    } else {
      // Other items' sounds start as the item appears, after their delay.
      EXPECT_NEAR(*onset, shown + *expected[i].sound_delay, 0.25) << expected[i].item;
    }
  }
}

// A picture's sound of one frame a second (two frames, two seconds, 46 bytes): an output block
// stands for a fifth of a frame, and the show still ends when the sound has played.
TEST_F(RealEnginePlayTest, AShowWithASoundOfOneFrameASecondEnds) {
  const fs::path show_folder = folder_ / "Slow";
  fs::create_directories(show_folder);
  const unsigned char wave[] = {'R', 'I', 'F', 'F', 38, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0,
                                0,   0,   1,   0,   1,   0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 8, 0,
                                'd', 'a', 't', 'a', 2,   0,   0,   0,   0x40, 0xC0};
  std::ofstream(show_folder / "slow.wav", std::ios::binary).write(reinterpret_cast<const char*>(wave), sizeof wave);
  const fs::path show = test::WriteFlatShow(show_folder, {{0x2040c0, 0.5, "slow.wav"}}, nullptr);
  // A play that hangs is ended after a generous bound, far beyond the few seconds of the show.
  const int status = norv::test::run_tool({"timeout", "300", "env", "-C", show_folder.string(), "NORV_DISPLAY=headless",
                                           "NORV_CLOCK=virtual", "NORV_AUDIO=null",
                                           (folder_ / "TellarionPlayer").string(), show.string()});
  ASSERT_EQ(status, 0) << Log();
  EXPECT_NE(Log().find("TellarionPlayer: played " + show.string() + " (1 items), result 00000000"), std::string::npos)
      << Log();
}

}  // namespace
}  // namespace tellarionplayer
