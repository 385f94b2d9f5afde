// The user-interface thread's waits on the other threads are bounded: Alt+Tab during a show that
// never stops, and closing while a sound thread never ends, each give up after 5 s on the
// layer's (virtual) clock with a line in the log, and the program goes on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_fixture.h"
#include "norv/clock.h"

namespace tellarion::app {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using test::Lines;
using test::MainCommandsTest;

std::string LogText(TellarionProgram& program) {
  std::string text;
  std::lock_guard lock(program.log_lock());
  for (const auto& entry : program.log().entries()) text += entry.value + "\n";
  return text;
}

TEST_F(MainCommandsTest, AltTabDuringAShowThatNeverStopsGivesUpAfterItsBound) {
  ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
  show_->playing = true;
  const std::int64_t start = norv::clock::now_ns();
  log_.Clear();
  SendMessageA(main(), WM_SYSKEYDOWN, VK_TAB, LPARAM(1) << 29);
  const double waited = double(norv::clock::now_ns() - start) / 1e9;
  EXPECT_EQ(log_.lines(), (Lines{"show.UserInput(11)", "show.AbortShow"}));
  EXPECT_GE(waited, 5.0);
  EXPECT_LT(waited, 5.1);
  EXPECT_NE(LogText(*program_).find("gave up waiting for the show to stop after Alt+Tab after 5000 ms"),
            std::string::npos)
      << LogText(*program_);
  // Without Alt, or with no show playing, nothing waits.
  log_.Clear();
  SendMessageA(main(), WM_SYSKEYDOWN, VK_TAB, 0);
  show_->playing = false;
  SendMessageA(main(), WM_SYSKEYDOWN, VK_TAB, LPARAM(1) << 29);
  EXPECT_EQ(log_.lines(), Lines{});
}

TEST_F(MainCommandsTest, ClosingWhileASoundNeverEndsGivesUpAfterItsBoundAndAsks) {
  program_->sound_busy = true;  // the recording StopAllSounds leaves it set
  const std::int64_t start = norv::clock::now_ns();
  log_.Clear();
  SendMessageA(main(), WM_CLOSE, 0, 0);
  const double waited = double(norv::clock::now_ns() - start) / 1e9;
  EXPECT_EQ(log_.lines(), (Lines{"program.StopAllSounds", "program.QuerySaveChanges"}));
  EXPECT_GE(waited, 5.5);
  EXPECT_LT(waited, 5.7);
  EXPECT_NE(LogText(*program_).find("gave up waiting for the sound threads to end before closing"), std::string::npos);
  EXPECT_FALSE(IsWindow(main()));
}

}  // namespace
}  // namespace tellarion::app
