// The playback a program uses: the show document's play calls start, steer and abort a play of
// its items on the show-playing thread, here against the recording engine.
#include "tellarion/show_playback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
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

class ShowPlaybackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = norv::test::fresh_dir("show-playback");
    program_ = std::make_unique<test::TestHostProgram>(folder_);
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

  std::filesystem::path folder_;
  std::unique_ptr<test::TestHostProgram> program_;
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
  const auto start = std::chrono::steady_clock::now();
  show_->AbortShow();
  ASSERT_TRUE(playback_->WaitForEnd(5000));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  const Lines lines = engine_.lines();
  EXPECT_TRUE(HasPrefix(lines, "cmdAbort("));
  EXPECT_FALSE(HasPrefix(lines, "cmdGraphicsLoadFile(c.jpg"));
  EXPECT_FALSE(show_->IsInPlayMode());
}

TEST_F(ShowPlaybackTest, ALeavingPlaybackDetachesItselfFromTheShow) {
  playback_.reset();
  EXPECT_EQ(show_->playback(), nullptr);
  EXPECT_FALSE(show_->SetPlayCommand(kPlayNext));
}

}  // namespace
}  // namespace tellarion
