// The program's sounds: previews through the engine's overlay on the sound thread, the stop of
// every sound, interface sounds through the wave player, the volume control program and the
// length of a sound file.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "mainwindow/main_commands.h"
#include "program_fixture.h"
#include "recording_engine.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "win/errors.h"
#include "win/thread.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;
using test::Lines;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_AUDIO", "null", 1) == 0; }();

// A canonical PCM file of `data_bytes` at `bytes_per_second` (mono 8-bit), optionally with a
// LIST chunk before the data.
void WriteWave(const fs::path& path, std::uint32_t rate, std::uint32_t data_bytes, bool list_first = false) {
  std::ofstream file(path, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { file.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { file.write(reinterpret_cast<const char*>(&v), 2); };
  file.write("RIFF", 4);
  u32(36 + data_bytes + (list_first ? 12 : 0));
  file.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(1);
  u32(rate);
  u32(rate);
  u16(1);
  u16(8);
  if (list_first) {
    file.write("LIST", 4);
    u32(4);
    file.write("INFO", 4);
  }
  file.write("data", 4);
  u32(data_bytes);
  const std::vector<char> data(data_bytes, char(0x80));
  file.write(data.data(), std::streamsize(data.size()));
}

class ProgramSoundsTest : public test::ProgramFixture<TellarionProgram> {
 protected:
  std::unique_ptr<TellarionProgram> MakeProgram(const StartValues& start) override {
    Factories().engine = [this](const std::string&, IVireoEngine** out, HMODULE* module) {
      *module = nullptr;
      *out = &engine_;
      return S_OK;
    };
    return std::make_unique<TellarionProgram>(start);
  }
  void StartEngine() {
    program_->StartAndInitializeEngine();
    ASSERT_NE(program_->playback(), nullptr);
    ASSERT_NE(program_->playback()->engine(), nullptr);
  }
  // The engine's lines from the first overlay on, once the sound thread has ended.
  Lines PreviewLines() {
    while (program_->sound_thread_running) Sleep(1);
    Lines all = engine_.lines();
    Lines from;
    bool seen = false;
    for (const std::string& line : all) {
      seen = seen || line.rfind("cmdAudioPlayOverlay", 0) == 0 || line == "cmdAbort()";
      if (seen) from.push_back(line);
    }
    return from;
  }
  int SoundEndedPosts() {
    int posts = 0;
    MSG message;
    while (PeekMessageA(&message, program_->main_hwnd(), WM_COMMAND, WM_COMMAND, PM_REMOVE))
      if (message.wParam == kCommandSoundEnded) ++posts;
    return posts;
  }
  // The show's own record, made the current one by selecting the show tile.
  ShowObject& ShowWide() {
    tile_->selected = 0;
    return *program_->show()->GetShowObject();
  }
  // The engine's overlay wait lasts until cmdAbort (bounded), as a long sound's would.
  void HoldOverlayUntilAbort() {
    engine_.on_command = [this](const std::string& line) {
      if (line == "cmdAbort()") aborted_ = true;
      if (line != "cmdAudioWaitForOverlay()") return;
      waiting_ = true;
      for (int i = 0; i < 10'000 && !aborted_; ++i) Sleep(1);
    };
  }
  void TearDown() override {
    test::ProgramFixture<TellarionProgram>::TearDown();
    engine_.on_command = nullptr;
  }

  tellarion::test::RecordingEngine engine_;
  std::atomic<bool> waiting_{false};
  std::atomic<bool> aborted_{false};
};

TEST_F(ProgramSoundsTest, AnItemSoundPlaysWithItsVolumeAndBalance) {
  StartEngine();
  WriteWave(folder_ / "Sounds" / "wave.wav", 8000, 800);
  const std::string file = tellarion::test::WinPath(folder_ / "Sounds" / "wave.wav");
  ASSERT_TRUE(ShowWide().SetStringProperty(property::kSoundFilename, file.c_str()));
  ASSERT_TRUE(ShowWide().SetDoubleProperty(property::kVolume, 0.8));
  ASSERT_TRUE(ShowWide().SetDoubleProperty(property::kBalance, 0.25));
  SoundEndedPosts();
  program_->SoundPlay();
  EXPECT_EQ(PreviewLines(),
            (Lines{"cmdAudioPlayOverlay(wave.wav,0.8,0.25,0)", "cmdAudioWaitForOverlay()", "StopPlayMode(1)"}));
  EXPECT_FALSE(program_->sound_busy);
  EXPECT_EQ(SoundEndedPosts(), 1);
}

TEST_F(ProgramSoundsTest, NoSoundOrABusyPreviewPlaysNothing) {
  StartEngine();
  program_->SoundPlay();  // the show names no sound
  program_->sound_busy = true;
  program_->SoundPlayFile("C:\\x.wav");
  program_->AudioTest();
  program_->sound_busy = false;
  program_->narration_active = true;  // no test sound while recording
  program_->AudioTest();
  EXPECT_TRUE(PreviewLines().empty());
  EXPECT_EQ(SoundEndedPosts(), 0);
}

TEST_F(ProgramSoundsTest, ThePendingNarrationAndTheTestSoundPlayFullAndCentred) {
  StartEngine();
  ASSERT_TRUE(ShowWide().SetDoubleProperty(property::kVolume, 0.2));
  program_->narration_pending = true;
  program_->SoundPlay();
  EXPECT_EQ(PreviewLines(), (Lines{"cmdAudioPlayOverlay(tmp.wav,1,0.5,0)", "cmdAudioWaitForOverlay()", "StopPlayMode(1)"}));
  program_->narration_pending = false;

  // The test sound discards the interface player first.
  fs::create_directories(folder_ / "Config");
  WriteWave(folder_ / "Config" / "PickUp.wav", 8000, 80);
  program_->PlayInterfaceSound(7);
  ASSERT_NE(program_->interface_player, nullptr);
  engine_.Note("--");
  program_->AudioTest();
  EXPECT_EQ(program_->interface_player, nullptr);
  const Lines lines = PreviewLines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "StopPlayMode(1)");
  EXPECT_NE(std::find(lines.begin(), lines.end(), "cmdAudioPlayOverlay(AudioTest8.wav,1,0.5,0)"), lines.end());
  EXPECT_FALSE(program_->test_sound_busy);
}

// The stop button while a preview plays: the engine's abort ends the sound thread's wait, and
// the thread leaves the engine's audio output and posts the end as well.
TEST_F(ProgramSoundsTest, TheStopEndsAPreviewThatIsWaitingForItsOverlay) {
  StartEngine();
  HoldOverlayUntilAbort();
  ASSERT_TRUE(program_->SoundPlayFile("C:\\Sounds\\bin.wav"));
  EXPECT_TRUE(program_->sound_busy);
  // A second preview while this one plays does nothing.
  EXPECT_TRUE(program_->SoundPlayFile("C:\\Sounds\\other.wav"));
  while (!waiting_) Sleep(1);
  program_->StopAllSounds();
  EXPECT_FALSE(program_->sound_busy);
  EXPECT_EQ(PreviewLines(), (Lines{"cmdAudioPlayOverlay(bin.wav,1,0.5,0)", "cmdAudioWaitForOverlay()", "cmdAbort()",
                                   "StopPlayMode(1)"}));
  EXPECT_EQ(SoundEndedPosts(), 2);
}

// The program is closed while a preview waits for its overlay: the sound thread, which reaches
// the program, ends before the program is gone.
TEST_F(ProgramSoundsTest, ClosingTheProgramEndsAPlayingPreviewFirst) {
  StartEngine();
  HoldOverlayUntilAbort();
  ASSERT_TRUE(program_->SoundPlayFile("C:\\Sounds\\bin.wav"));
  while (!waiting_) Sleep(1);
  program_.reset();
  EXPECT_TRUE(aborted_);
}

TEST_F(ProgramSoundsTest, StopAllSoundsAbortsABusyPreviewAndPostsTheEnd) {
  StartEngine();
  program_->test_sound_busy = true;
  program_->bin_sound_preview = true;
  program_->narration_active = true;
  program_->StopAllSounds();
  EXPECT_EQ(engine_.lines().back(), "cmdAbort()");
  EXPECT_FALSE(program_->test_sound_busy);
  EXPECT_FALSE(program_->bin_sound_preview);
  EXPECT_FALSE(program_->narration_active);
  EXPECT_EQ(SoundEndedPosts(), 1);
  // Nothing playing: no abort, the end still posted.
  const std::size_t before = engine_.lines().size();
  program_->StopAllSounds();
  EXPECT_EQ(engine_.lines().size(), before);
  EXPECT_EQ(SoundEndedPosts(), 1);
}

TEST_F(ProgramSoundsTest, InterfaceSoundsPlayOneAtATimeAndEndWithTheirMessage) {
  fs::create_directories(folder_ / "Config");
  WriteWave(folder_ / "Config" / "Drop.wav", 8000, 4000);  // half a second
  program_->PlayInterfaceSound(3);                          // no file: nothing
  EXPECT_EQ(program_->interface_player, nullptr);
  program_->PlayInterfaceSound(8);
  ASSERT_NE(program_->interface_player, nullptr);
  EXPECT_TRUE(program_->interface_player->busy());
  program_->PlayInterfaceSound(8);  // dropped: the first goes on
  int ended = 0;
  MSG message;
  while (program_->interface_player->busy() || ended == 0) {
    while (PeekMessageA(&message, program_->main_hwnd(), kMessageSoundEnded, kMessageSoundEnded, PM_REMOVE)) ++ended;
    Sleep(1);
  }
  while (PeekMessageA(&message, program_->main_hwnd(), kMessageSoundEnded, kMessageSoundEnded, PM_REMOVE)) ++ended;
  EXPECT_EQ(ended, 1);
}

TEST_F(ProgramSoundsTest, AudioSettingsStartsTheVolumeControlFromTheSearchPath) {
  // Not on the search path: the failure is reported and nothing is kept.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  setenv("PATH", (folder_ / "Effects").c_str(), 1);
  program_->AudioSettings();
  EXPECT_EQ(program_->volume_process.process, nullptr);

  const fs::path tools = folder_ / "tools";
  fs::create_directories(tools);
  std::ofstream(tools / "SNDVOL32") << "#!/bin/sh\n";
  fs::permissions(tools / "SNDVOL32", fs::perms::owner_all);
  setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
  const fs::path log = folder_ / "process.log";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  program_->AudioSettings();
  unsetenv("NORV_PROCESS_LOG");
  setenv("PATH", path.c_str(), 1);
  const std::string text = norv::test::file_text(log);
  EXPECT_NE(text.find("SNDVOL32"), std::string::npos) << text;
  EXPECT_NE(program_->volume_process.process, nullptr);
}

TEST_F(ProgramSoundsTest, SoundSecondsRoundHalfUp) {
  struct Case {
    const char* name;
    std::uint32_t rate, bytes;
    bool list_first;
    int seconds;
  };
  const std::vector<Case> cases = {
      {"1.5 s", 8000, 12000, false, 2},
      {"1.49 s", 8000, 11920, false, 1},
      {"67 s", 8000, 536000, false, 67},
      {"LIST before data", 8000, 16000, true, 2},
      {"rate 0", 0, 16000, false, 0},
  };
  for (const Case& c : cases) {
    const fs::path path = folder_ / "Sounds" / (std::string(c.name) + ".wav");
    WriteWave(path, c.rate, c.bytes, c.list_first);
    ASSERT_TRUE(ShowWide().SetStringProperty(property::kSoundFilename, tellarion::test::WinPath(path).c_str()));
    EXPECT_EQ(program_->GetSoundSeconds(), c.seconds) << c.name;
  }
  ASSERT_TRUE(ShowWide().SetStringProperty(property::kSoundFilename, "C:\\missing.wav"));
  EXPECT_EQ(program_->GetSoundSeconds(), 0);
}

}  // namespace
}  // namespace tellarion::app
