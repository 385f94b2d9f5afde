// Escape in the middle of the demo show, with the real engine, headless on the virtual clock:
// the player's program object runs in this process as its entry point runs it, so that a
// thread of the test can press the player's stop key at a known virtual time. The engine must
// leave its play mode and give the desktop its display mode back within a bound, and the
// program must end; a wall-clock guard turns a hang into a failure.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "support/played_show.h"
#include "win/ddraw.h"
#include "win/file.h"
#include "win/kernel.h"
#include "win/module.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

// Every clock, wait and vertical blank of this process runs on the virtual timeline.
const bool g_virtual_clock = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// The screen mode now, as any program asking DirectDraw sees it.
struct ScreenMode {
  DWORD width = 0, height = 0, bits = 0;
  bool operator==(const ScreenMode&) const = default;
};

ScreenMode CurrentMode(IDirectDraw* direct_draw) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  if (direct_draw->GetDisplayMode(&desc) != DD_OK) return {};
  return {desc.dwWidth, desc.dwHeight, desc.ddpfPixelFormat.dwRGBBitCount};
}

// What the pressing thread saw, in virtual milliseconds.
struct Abort {
  ScreenMode desktop;
  DWORD play_after_ms = 0;  // how long into play mode Escape is pressed
  std::atomic<bool> played{false};
  std::atomic<bool> restored{false};
  std::atomic<DWORD> pressed_at{0};
  std::atomic<DWORD> restored_at{0};
};

// Waits until the engine has switched the screen into its play mode, lets the show play for a
// while, presses Escape (the key goes where the keyboard focus is) and waits for the desktop's mode to come back.
DWORD WINAPI PressEscapeDuringPlay(LPVOID parameter) {
  auto& abort = *static_cast<Abort*>(parameter);
  IDirectDraw* direct_draw = nullptr;
  if (DirectDrawCreate(nullptr, &direct_draw, nullptr) != DD_OK) return 1;
  constexpr DWORD kStep = 10;
  for (DWORD waited = 0; waited < 120'000 && CurrentMode(direct_draw) == abort.desktop; waited += kStep) Sleep(kStep);
  abort.played = CurrentMode(direct_draw) != abort.desktop;
  if (abort.played) {
    Sleep(abort.play_after_ms);
    abort.pressed_at = GetTickCount();
    norv::desktop::key_press(VK_ESCAPE);
    for (DWORD waited = 0; waited < 60'000 && CurrentMode(direct_draw) != abort.desktop; waited += kStep) Sleep(kStep);
    abort.restored = CurrentMode(direct_draw) == abort.desktop;
    abort.restored_at = GetTickCount();
  }
  direct_draw->Release();
  return 0;
}

// Ends the process when the play has not ended after `limit` of wall time.
class WallClockGuard {
 public:
  explicit WallClockGuard(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock lock(mutex_);
          if (!done_changed_.wait_for(lock, limit, [this] { return done_; })) {
            std::fprintf(stderr, "the player did not end within %lld s of wall time\n",
                         static_cast<long long>(limit.count()));
            std::_Exit(3);
          }
        }) {}
  ~WallClockGuard() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    done_changed_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::thread thread_;
};

TEST(RealEngineAbort, EscapeInTheMiddleOfTheDemoGivesTheDisplayBackAndTheProgramEnds) {
  ASSERT_TRUE(g_virtual_clock);
  const fs::path content = norv::test::bin_dir() / "content";
  const fs::path show = content / "Shows" / "Demo.tlv";
  if (!fs::exists(show)) GTEST_SKIP() << "the content build made no demo show";
  // The program's folder holds its log and settings, and the engine, found there by name.
  const fs::path folder = norv::test::fresh_dir("real-engine-abort");
  ASSERT_TRUE(test::InstallPlayer(folder));
  // Effect descriptions name their pictures relative to the folder the program starts in.
  ASSERT_TRUE(SetCurrentDirectoryA(content.c_str()));

  Abort abort;
  {
    IDirectDraw* direct_draw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &direct_draw, nullptr), DD_OK);
    abort.desktop = CurrentMode(direct_draw);
    direct_draw->Release();
  }
  // Ten seconds into play mode the demo is past its first effect, amid its narration.
  abort.play_after_ms = 10'000;
  HANDLE presser = CreateThread(nullptr, 0, &PressEscapeDuringPlay, &abort, 0, nullptr);
  ASSERT_NE(presser, nullptr);

  int exit_code = -1;
  DWORD ended_at = 0;
  {
    const WallClockGuard guard(std::chrono::seconds(240));
    const std::string command_line = show.string();
    tellarion::StartValues start;
    start.instance = GetModuleHandleA(nullptr);
    start.command_line = command_line.c_str();
    start.module_path = (folder / "TellarionPlayer").string();
    auto program = std::make_unique<TellarionPlayerProgram>(start);
    if (program->Initialize() && program->Setup()) program->Run();
    ended_at = GetTickCount();
    exit_code = program->exit_code();
  }
  ASSERT_EQ(WaitForSingleObject(presser, 10'000), WAIT_OBJECT_0);
  CloseHandle(presser);

  std::ifstream log_file(folder / "TellarionLog.txt");
  std::stringstream log;
  log << log_file.rdbuf();
  ASSERT_TRUE(abort.played) << "the show never entered play mode\n" << log.str();
  EXPECT_TRUE(abort.restored) << "the desktop's display mode did not come back";
  // The engine ends a running wait or effect at once and leaves play mode; half a second is
  // plenty on the virtual clock.
  EXPECT_LE(abort.restored_at - abort.pressed_at, 500u);
  EXPECT_LE(ended_at - abort.pressed_at, 1'000u);
  // An abort is no failure: the show was played as far as the user wanted.
  EXPECT_EQ(exit_code, 0) << log.str();
  EXPECT_NE(log.str().find("TellarionPlayer: played " + show.string() + " (17 items)"), std::string::npos)
      << log.str();
}

}  // namespace
}  // namespace tellarionplayer
