// The playback a program uses: the show document's play calls start, steer and abort a play of
// its items on the show-playing thread, here against the recording engine.
#include "tellarion/show_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "norv/test_support.h"
#include "recording_engine.h"
#include "test_host.h"
#include "test_paths.h"

namespace tellarion {
namespace {

using Lines = std::vector<std::string>;

bool HasPrefix(const Lines& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// A program whose reports to the user are kept, with the storyboard of the authoring program.
class ReportingProgram final : public test::TestHostProgram, public StoryboardView {
 public:
  using TestHostProgram::TestHostProgram;
  bool ReportError(HRESULT, const char* function, const char*, int, const char* detail, bool, bool, bool) override {
    reports.push_back(std::string(function) + ": " + (detail != nullptr ? detail : ""));
    return true;
  }
  StoryboardView* GetStoryboard() override { return this; }
  void SelectItem(int) override {}
  int PiconWidth() override { return 80; }
  int PiconHeight() override { return 60; }
  std::vector<std::string> reports;
};

class ShowPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("show-playback");
    program_ = std::make_unique<ReportingProgram>(folder_);
    show_ = program_->show();
    for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) {
      test::WriteBytes(folder_ / name, "x");
      ShowObject item(test::WinPath(folder_ / name).c_str());
      item.type = kContentPicture;
      show_->AppendObject(&item);
    }
    playback_ = std::make_unique<ShowPlayback>(
        program_.get(), show_, [this](const std::string& path, IVireoEngine** engine, HMODULE* module) {
          library_ = path;
          *module = nullptr;
          *engine = &engine_;
          return S_OK;
        });
  }
  void TearDown() override { playback_.reset(); }
  // Waits (bounded) until the play waits for the user's command.
  bool WaitPaused() {
    for (int waited = 0; !show_->IsPaused() && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return show_->IsPaused();
  }

  std::filesystem::path folder_;
  std::unique_ptr<ReportingProgram> program_;
  TellarionShow* show_ = nullptr;
  test::RecordingEngine engine_;
  std::string library_;
  std::unique_ptr<ShowPlayback> playback_;
};

TEST_F(ShowPlaybackTest, TheShowPlaysEveryItemOnTheShowThreadAndLeavesPlayMode) {
  EXPECT_FALSE(show_->PlayShowFrom(0, 0));  // no engine yet
  ASSERT_TRUE(playback_->StartEngine());
  EXPECT_EQ(library_, program_->program_folder() + "vireo.DLL");
  EXPECT_EQ(show_->playback(), playback_.get());
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  const Lines lines = engine_.lines();
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"})
    EXPECT_TRUE(HasPrefix(lines, std::string("cmdGraphicsLoadFile(") + name)) << name;
  EXPECT_TRUE(HasPrefix(lines, "StopPlayMode("));
  EXPECT_FALSE(show_->IsInPlayMode());
  EXPECT_FALSE(show_->IsShowPlaying());
  EXPECT_FALSE(FAILED(playback_->last_result()));
}

// The engine's grades reach the show and its chooser; a depth chosen there holds for play mode.
TEST_F(ShowPlaybackTest, GradesAndTheDepthChoiceSteerPlayMode) {
  engine_.ranks = {0, 2, 1};
  EXPECT_EQ(playback_->ModeGrade(2), 0);  // no engine yet
  ASSERT_TRUE(playback_->StartEngine());
  EXPECT_EQ(playback_->depth_choice(), 2);  // the best-graded mode
  playback_->UpdateDepthSummary();
  for (int mode = 0; mode < 3; ++mode) {
    EXPECT_EQ(playback_->ModeGrade(mode), int(engine_.ranks[std::size_t(mode)])) << mode;
    EXPECT_EQ(show_->GetModeSummary(mode).ranking, int(engine_.ranks[std::size_t(mode)])) << mode;
  }
  playback_->SetDepthChoice(1);
  playback_->SetDepthChoice(7);  // not a play mode: ignored
  EXPECT_EQ(playback_->depth_choice(), 1);
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  EXPECT_TRUE(HasPrefix(engine_.lines(), "_InitPlayMode(15")) << ::testing::PrintToString(engine_.lines());
}

TEST_F(ShowPlaybackTest, UserInputStepsAWaitingShowAndAnAbortEndsItWithinABound) {
  for (int index = 0; index < 3; ++index) show_->GetObject(index)->WaitForInput = true;
  ASSERT_TRUE(playback_->StartEngine());
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  auto wait_paused = [&] {
    for (int waited = 0; !show_->IsPaused() && waited < 10000; ++waited)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return show_->IsPaused();
  };
  ASSERT_TRUE(wait_paused());
  ASSERT_TRUE(show_->SetPlayCommand(kPlayNext));
  for (int waited = 0; !HasPrefix(engine_.lines(), "cmdGraphicsLoadFile(b.jpg") && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(wait_paused());
  EXPECT_TRUE(show_->IsInPlayMode());
  show_->AbortShow();
  // A show waiting for input waits for ever; the bound is a busy machine's patience, never a
  // measurement.
  ASSERT_TRUE(playback_->WaitForEnd(60'000));
  const Lines lines = engine_.lines();
  EXPECT_TRUE(HasPrefix(lines, "cmdAbort("));
  EXPECT_FALSE(HasPrefix(lines, "cmdGraphicsLoadFile(c.jpg"));
  EXPECT_FALSE(show_->IsInPlayMode());
}

// The show's previews play its single-item list: a picture alone until the user's command, an
// effect between the placeholder pictures of the program's "Config" folder. The show's own items
// stay as they are.
TEST_F(ShowPlaybackTest, PreviewsPlayOneContentFileAlone) {
  EXPECT_FALSE(show_->PreviewPicture(test::WinPath(folder_ / "a.jpg").c_str()));  // no engine yet
  ASSERT_TRUE(playback_->StartEngine());
  EXPECT_FALSE(show_->PreviewPicture(nullptr));
  EXPECT_FALSE(show_->PreviewEffect(""));
  ASSERT_TRUE(show_->PreviewPicture(test::WinPath(folder_ / "b.jpg").c_str()));
  ASSERT_TRUE(WaitPaused());
  // One play at a time: a second preview while the first waits does not start.
  EXPECT_FALSE(show_->PreviewColor(test::WinPath(folder_ / "c.jpg").c_str()));
  ASSERT_TRUE(show_->SetPlayCommand(kPlayNext));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  Lines lines = engine_.lines();
  EXPECT_TRUE(HasPrefix(lines, "cmdGraphicsLoadFile(b.jpg"));
  EXPECT_FALSE(HasPrefix(lines, "cmdGraphicsLoadFile(a.jpg"));

  test::WriteBytes(folder_ / "Wipe.nfx", "x");
  std::filesystem::create_directories(folder_ / "Config");
  for (const char* name : {"AWipe.jpg", "BWipe.jpg"}) test::WriteBytes(folder_ / "Config" / name, "x");
  ASSERT_TRUE(show_->PreviewEffect(test::WinPath(folder_ / "Wipe.nfx").c_str()));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  lines = engine_.lines();
  EXPECT_TRUE(HasPrefix(lines, "cmdEffectsLoadFile(Wipe.nfx"));
  EXPECT_TRUE(HasPrefix(lines, "cmdGraphicsLoadFile(AWipe.jpg"));
  EXPECT_TRUE(HasPrefix(lines, "cmdGraphicsLoadFile(BWipe.jpg"));
  EXPECT_EQ(show_->GetObjectCount(), 3);
  EXPECT_FALSE(FAILED(playback_->last_result()));
}

// The step-through of the show's effect: a refused selection is told to the user and nothing
// plays; an accepted one steps the effect from its middle frame and, ended with "next", makes
// the folder icon at the storyboard's picture size.
TEST_F(ShowPlaybackTest, TheStepThroughChecksTheSelectionAndStepsTheEffect) {
  test::WriteBytes(folder_ / "wipe.nfx", "x");
  ShowObject effect(test::WinPath(folder_ / "wipe.nfx").c_str());
  effect.type = kContentEffect;
  ASSERT_TRUE(show_->InsertObject(&effect, 1));  // a.jpg, wipe.nfx, b.jpg, c.jpg
  ASSERT_TRUE(playback_->StartEngine());
  const struct {
    int index;
    const char* refusal;
  } refused[] = {
      {0, "Effect Step Through requires a picture to the left of the effect"},
      {2, "Effect Step Through requires a DVE surrounded by pictures and/or colors"},
      {4, "Index is beyond end of llObjects"},
  };
  for (const auto& c : refused) {
    program_->reports.clear();
    EXPECT_FALSE(show_->PlayShowEffectStepThrough(c.index)) << c.index;
    EXPECT_EQ(program_->reports,
              std::vector<std::string>{std::string("TellarionShow::PlayShowEffectStepThrough: ") + c.refusal});
  }
  EXPECT_FALSE(HasPrefix(engine_.lines(), "_InitPlayMode("));

  program_->reports.clear();
  ASSERT_TRUE(show_->PlayShowEffectStepThrough(1));
  EXPECT_TRUE(show_->IsStepThrough());
  ASSERT_TRUE(WaitPaused());
  ASSERT_TRUE(show_->SetPlayCommand(kPlayNextPage));
  for (int waited = 0; !HasPrefix(engine_.lines(), "cmdEffectsStepFrame(1,25") && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(WaitPaused());
  ASSERT_TRUE(show_->SetPlayCommand(kPlayNext));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  const Lines lines = engine_.lines();
  EXPECT_TRUE(HasPrefix(lines, "cmdEffectsStepFrame(1,15"));  // the middle of 31 frames
  EXPECT_TRUE(HasPrefix(lines, "cmdEffectsStepFrame(1,25"));
  EXPECT_TRUE(HasPrefix(lines, "cmdGraphicsMakeIcon(_picon.bmp,80,60)")) << ::testing::PrintToString(lines);
  EXPECT_TRUE(program_->reports.empty());
  EXPECT_TRUE(show_->ResetPlayList());
  EXPECT_FALSE(show_->IsStepThrough());
}

// The flags and switches of a play answer through the playback; without one nothing is stored
// and the getters answer as before any play.
TEST_F(ShowPlaybackTest, FlagsAndSwitchesOfAPlayAnswerThroughThePlayback) {
  struct Switch {
    const char* name;
    std::function<bool(bool)> set;
    std::function<bool()> get;
    bool initial;
  };
  TellarionShow& show = *show_;
#define NORV_SWITCH(SET, GET, INITIAL) \
  Switch { #GET, [&](bool on) { return show.SET(on); }, [&] { return show.GET(); }, INITIAL }
  const Switch switches[] = {
      NORV_SWITCH(SetAbortRequested, IsAbortRequested, false),
      NORV_SWITCH(SetPlayInProgress, IsPlayInProgress, false),
      NORV_SWITCH(SetEngineStarting, IsEngineStarting, false),
      NORV_SWITCH(SetFailedOnSound, IsFailedOnSound, false),
      NORV_SWITCH(SetFailedInHeader, IsFailedInHeader, false),
      NORV_SWITCH(SetUseEngine, GetUseEngine, true),
      NORV_SWITCH(SetPlayAfterInit, GetPlayAfterInit, true),
      NORV_SWITCH(SetStopAfterPlay, GetStopAfterPlay, true),
      NORV_SWITCH(SetExitAfterStop, GetExitAfterStop, true),
  };
#undef NORV_SWITCH
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.name);
    EXPECT_EQ(s.get(), s.initial);
    EXPECT_TRUE(s.set(!s.initial));
    EXPECT_EQ(s.get(), !s.initial);
    EXPECT_TRUE(s.set(s.initial));
  }
  EXPECT_EQ(show_->GetPlayValue(), 0);
  *show_->GetPlayValueAddress() = 7;
  EXPECT_EQ(show_->GetPlayValue(), 7);

  // Leaving play mode ends the play in progress; queued master changes add up and reach the
  // engine before the next item.
  ASSERT_TRUE(playback_->StartEngine());
  show_->GetObject(0)->WaitForInput = true;
  ASSERT_TRUE(show_->SetPlayInProgress(true));
  ASSERT_TRUE(show_->PlayShowFrom(0, 0));
  ASSERT_TRUE(WaitPaused());
  EXPECT_TRUE(show_->AddVolumeChange(-0.125));
  EXPECT_TRUE(show_->AddVolumeChange(-0.125));
  EXPECT_TRUE(show_->AddBalanceChange(0.25));
  ASSERT_TRUE(show_->SetPlayCommand(kPlayNext));
  // A waiting item leaves the rest of the play to the user: b waits too.
  for (int waited = 0; !HasPrefix(engine_.lines(), "cmdGraphicsLoadFile(b.jpg") && waited < 10000; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(WaitPaused());
  EXPECT_TRUE(show_->IsPlayInProgress());
  ASSERT_TRUE(show_->SetPlayCommand(kPlayStop));
  ASSERT_TRUE(playback_->WaitForEnd(20000));
  EXPECT_FALSE(show_->IsPlayInProgress());
  const Lines lines = engine_.lines();
  const auto set = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& line) { return line.starts_with("cmdAudioSetMasterSettings"); });
  ASSERT_NE(set, lines.end());
  const auto b = std::find_if(lines.begin(), lines.end(),
                              [](const std::string& line) { return line.starts_with("cmdGraphicsLoadFile(b.jpg"); });
  EXPECT_LT(set, b);
  EXPECT_DOUBLE_EQ(engine_.master_volume, 0.75);
  EXPECT_DOUBLE_EQ(engine_.master_balance, 0.75);

  playback_.reset();
  for (const Switch& s : switches) {
    SCOPED_TRACE(s.name);
    EXPECT_FALSE(s.set(!s.initial));
    EXPECT_EQ(s.get(), s.initial);
  }
  EXPECT_FALSE(show_->AddVolumeChange(0.1));
  EXPECT_TRUE(show_->AdjustMasterVolume(0.1));  // no engine: nothing to change
}

TEST_F(ShowPlaybackTest, ALeavingPlaybackDetachesItselfFromTheShow) {
  playback_.reset();
  EXPECT_EQ(show_->playback(), nullptr);
  EXPECT_FALSE(show_->SetPlayCommand(kPlayNext));
}

}  // namespace
}  // namespace tellarion
