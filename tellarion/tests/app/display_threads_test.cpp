// The main display shared between threads: the user-interface thread paints the main window
// (each paint followed by the full redraw) and carries out the commands the show, sound and
// storyboard threads post, while a second thread composes and presents under the display lock
// as the storyboard's animation does. No race, no deadlock: the loop ends when the poster closes
// the window.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <thread>

#include "app_fakes.h"
#include "mainwindow/main_commands.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "recording_engine.h"
#include "strip_painter.h"
#include "test_paths.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

TEST(MainDisplayThreads, PaintsRedrawsAndPostedCommandsRunBesideAnAnimationThread) {
  const fs::path folder = norv::test::fresh_dir("tellarion-threads");
  fs::current_path(folder);
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                  (norv::test::bin_dir() / "zxr_mmx.so").string()}),
            0);
  test::CallLog log;
  tellarion::test::RecordingEngine engine;
  ResetAppFactories();
  Factories().engine = [&engine](const std::string&, IVireoEngine** out, HMODULE* module) {
    *module = nullptr;
    *out = &engine;
    return S_OK;
  };
  Factories().create_display = [&](IWMX** out) { return *out = new test::FakeDisplay(&log, "display"), S_OK; };
  Factories().create_picon_cache = [&](IPiconCache** out) { return *out = new test::FakePiconCache(&log, S_OK), S_OK; };
  Factories().build_main_panel = [&](TellarionProgram& program) {
    program.set_storyboards(std::make_unique<test::FakeStrip>(&log, "show tile"),
                            std::make_unique<test::FakeStrip>(&log, "storyboard"));
    return true;
  };
  std::optional<test::StripPainter> animation;
  std::thread poster;
  Factories().create_bin_browser = [&](TellarionProgram& program) {
    program.set_bin_browser(std::make_unique<test::FakeBin>(&log));
    HWND main = program.main_hwnd();
    IWMX* display = program.wmx();
    animation.emplace(program.display_lock(), display, RECT{50, 24, 592, 117});
    poster = std::thread([main] {
      for (int round = 0; round < 200; ++round) {
        PostMessageA(main, WM_COMMAND, kCommandStop, 0);
        PostMessageA(main, WM_COMMAND, kCommandSoundEnded, 0);
        PostMessageA(main, kMessageSoundEnded, 0, 0);
        InvalidateRect(main, nullptr, FALSE);
      }
      PostMessageA(main, WM_CLOSE, 0, 0);
    });
    return true;
  };
  StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  start.module_path = tellarion::test::WinPath(folder / "TELLARION.EXE");
  start.command_line = "";
  {
    TellarionProgram program(start);
    ASSERT_TRUE(program.Initialize());
    ASSERT_TRUE(program.Setup());
    const bool ran = program.Run();
    if (poster.joinable()) poster.join();
    animation.reset();
    EXPECT_TRUE(ran);
    EXPECT_EQ(program.exit_code(), 0);
  }
  ResetAppFactories();
  const auto lines = log.lines();
  EXPECT_GT(std::count(lines.begin(), lines.end(), "bin.Present"), 0);
}

}  // namespace
}  // namespace tellarion::app
