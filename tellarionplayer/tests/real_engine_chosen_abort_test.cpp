// Escape in the first of two shows chosen together, with the real engine, headless on the
// virtual clock, in this process: the second show does not start, and the chooser comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "program/player_program.h"
#include "support/chooser_run.h"
#include "support/played_show.h"
#include "win/ddraw.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace tellarionplayer {
namespace {

namespace fs = std::filesystem;

const bool g_headless = [] {
  return setenv("NORV_DISPLAY", "headless", 1) == 0 && setenv("NORV_CLOCK", "virtual", 1) == 0 &&
         setenv("NORV_AUDIO", "null", 1) == 0;
}();

DWORD CurrentBits(IDirectDraw* direct_draw) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  return direct_draw->GetDisplayMode(&desc) == DD_OK ? desc.ddpfPixelFormat.dwRGBBitCount : 0;
}

// Presses Escape ten seconds into the first play mode; made through the system's thread call, so
// that its waits run on the virtual clock.
struct Presser {
  DWORD desktop_bits = 0;
  std::atomic<bool> pressed{false};
  std::atomic<bool> program_ended{false};
};

DWORD WINAPI PressEscapeInTheFirstShow(LPVOID parameter) {
  auto& presser = *static_cast<Presser*>(parameter);
  IDirectDraw* direct_draw = nullptr;
  if (DirectDrawCreate(nullptr, &direct_draw, nullptr) != DD_OK) return 1;
  for (DWORD waited = 0; waited < 120'000 && !presser.program_ended && CurrentBits(direct_draw) == presser.desktop_bits;
       waited += 10)
    Sleep(10);
  if (CurrentBits(direct_draw) != presser.desktop_bits) {
    // Play mode is set up and the first picture is on the screen well before then.
    Sleep(10'000);
    norv::desktop::key_press(VK_ESCAPE);
    presser.pressed = true;
  }
  direct_draw->Release();
  return 0;
}

TEST(RealEngineChosenAbort, EscapeInTheFirstOfTwoChosenShowsKeepsTheSecondFromStarting) {
  ASSERT_TRUE(g_headless);
  const fs::path folder = norv::test::fresh_dir("real-engine-chosen-abort");
  // The player lives in the Shows folder itself: the chooser hands back the bare names of shows
  // chosen together, which the show reads from the program folder.
  const fs::path shows = folder / "Content" / "Shows";
  const fs::path player = shows;
  fs::create_directories(player);
  ASSERT_TRUE(test::InstallPlayer(player));
  // Two shows in the Shows folder: a long red one, then a green one.
  const fs::path first = test::WriteFlatShow(shows, {{0xc03020, 30.0, nullptr}, {0xc03020, 30.0, nullptr}}, nullptr);
  fs::rename(first, shows / "a.tlv");
  const fs::path second = test::WriteFlatShow(shows / "B", {{0x20a040, 1.0, nullptr}}, nullptr);
  {
    std::stringstream text;
    text << std::ifstream(second).rdbuf();
    std::string show = text.str();
    show.replace(show.find("Filename=Pics\\"), 14, "Filename=B\\Pics\\");
    std::ofstream(shows / "b.tlv") << show;
  }

  ASSERT_TRUE(test::SetContentFolder(folder / "Content"));

  Presser presser;
  {
    IDirectDraw* direct_draw = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &direct_draw, nullptr), DD_OK);
    presser.desktop_bits = CurrentBits(direct_draw);
    direct_draw->Release();
  }
  HANDLE pressing = CreateThread(nullptr, 0, &PressEscapeInTheFirstShow, &presser, 0, nullptr);
  ASSERT_NE(pressing, nullptr);

  const fs::path frames = folder / "frames";
  ASSERT_EQ(setenv("NORV_CAPTURE", frames.string().c_str(), 1), 0);
  // Both shows first; the chooser that comes back is cancelled.
  const test::ChooserRun run = test::RunChooserMode(player, {"\"a.tlv\" \"b.tlv\""});
  presser.program_ended = true;
  unsetenv("NORV_CAPTURE");
  EXPECT_FALSE(run.run) << "the chooser was cancelled";
  EXPECT_EQ(run.choosers, 2);
  for (const std::string& other : run.others) ADD_FAILURE() << "unexpected dialog or message: " << other;
  std::stringstream log;
  log << std::ifstream(player / "TellarionLog.txt").rdbuf();
  ASSERT_EQ(WaitForSingleObject(pressing, 10'000), WAIT_OBJECT_0) << log.str();
  CloseHandle(pressing);
  ASSERT_TRUE(presser.pressed) << "the first show never entered play mode\n" << log.str();
  EXPECT_NE(log.str().find("a.tlv"), std::string::npos) << log.str();
  EXPECT_EQ(log.str().find("b.tlv"), std::string::npos) << log.str();
  const std::vector<test::CapturedFrame> shown = test::CapturedFrames(frames);
  ASSERT_FALSE(shown.empty());
  bool red = false;
  for (const test::CapturedFrame& frame : shown) {
    red = red || test::FrameIsFlatColour(frame.file, 0xc03020, 12);
    EXPECT_FALSE(test::FrameIsFlatColour(frame.file, 0x20a040, 12)) << frame.file << " shows the second show";
  }
  EXPECT_TRUE(red) << "the first show was not on the screen";
}

}  // namespace
}  // namespace tellarionplayer
