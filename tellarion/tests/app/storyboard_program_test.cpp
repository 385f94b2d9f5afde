// The program's own strips: made from the window layout when the main panel's builder makes
// none, filled from a loaded show, and a selection posted by the show-playing thread carried
// out by the main window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app_fakes.h"
#include "panel_fakes.h"
#include "mainwindow/main_commands.h"
#include "norv/test_support.h"
#include "program/tellarion_program.h"
#include "recording_engine.h"
#include "storyboard/storyboard_ctrl.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "test_paths.h"
#include "win/com.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace tellarion::app {
namespace {

namespace fs = std::filesystem;

// Runs the whole program once on a three-picture show, with the engine, picture cache, main panel
// and bin browser replaced through the factories. The command line names the show to load, and the
// bin browser's factory posts a selection and then a close, so Run carries out both and returns by
// itself. The strips are examined after that, while the program object still exists.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

TEST(StoryboardProgram, StripsComeFromTheLayoutAndFollowTheLoadedShow) {
  const fs::path folder = norv::test::fresh_dir("storyboard-program");
  // The two servers are registered before the program starts, and a failure ends the test here.
  for (const char* server : {"zxr_mmx.so", "pixvert2.so"})
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                    (norv::test::bin_dir() / server).string()}),
              0);
  // Config is copied beside the module path given below, so the program finds its cell pictures in
  // the test folder.
  fs::copy(norv::test::bin_dir() / "Config", folder / "Config", fs::copy_options::recursive);
  std::string show = "[File ID]\nType=Tellarion\nVersion=1.1\n\n[Show Object]\nType=1\n";
  for (int i = 0; i < 3; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    std::ofstream(folder / name) << "BM";
    show += "\n[Object " + std::to_string(i) + "]\nFilename=" + name + "\nType=2\n";
  }
  // The temporary stream is closed at the end of this statement, so the show is complete on disk
  // before the program loads it.
  std::ofstream(folder / "Trip.tlv") << show;

  test::CallLog log;
  tellarion::test::RecordingEngine engine;
  // The factories are global and the lambdas set below capture locals by reference, so they are
  // reset again at the end, before those locals go.
  ResetAppFactories();
  Factories().engine = [&engine](const std::string&, IVireoEngine** out, HMODULE* module) {
    *module = nullptr;
    *out = &engine;
    return S_OK;
  };
  Factories().create_picon_cache = [&](IPiconCache** out) { return *out = new test::FakePiconCache(&log, S_OK), S_OK; };
  // The main panel's Play From Here follows the storyboard's selection.
  test::FakePanel main_panel;
  test::FakeControl play_from_here(&log, "play from here", 1174);
  play_from_here.state = 0x60;
  main_panel.Add(&play_from_here);
  Factories().build_main_panel = [&main_panel](TellarionProgram& program) {
    program.set_main_panel(&main_panel);
    return true;
  };
  Factories().create_bin_browser = [](TellarionProgram& program) {
    // Once the show is loaded: the show-playing thread's selection, then the end.
    PostMessageA(program.main_hwnd(), kMessageSelectStoryboardItem, 2, 0);
    PostMessageA(program.main_hwnd(), WM_CLOSE, 0, 0);
    return true;
  };
  const std::string command_line = "/AUTOLOAD:" + tellarion::test::WinPath(folder / "Trip.tlv");
  StartValues start;
  start.instance = GetModuleHandleA(nullptr);
  start.module_path = tellarion::test::WinPath(folder / "TELLARION.EXE");
  start.command_line = command_line.c_str();
  {
    // The inner block destroys the program before the engine, log and panel it uses, which are
    // declared outside.
    TellarionProgram program(start);
    ASSERT_TRUE(program.Initialize());
    ASSERT_TRUE(program.Setup());
    EXPECT_TRUE(program.Run());
    auto* board = dynamic_cast<StoryboardCtrl*>(program.storyboard());
    auto* tile = dynamic_cast<StoryboardCtrl*>(program.show_tile());
    ASSERT_NE(board, nullptr);
    ASSERT_NE(tile, nullptr);
    const LayoutRect& place = program.layout()[kLayoutStoryboard];
    EXPECT_EQ(board->rect().left, place.x);
    EXPECT_EQ(board->rect().top, place.y);
    EXPECT_TRUE(tile->show_tile_layout());
    EXPECT_EQ(tile->max_items(), 1);
    ASSERT_EQ(board->GetCount(), 3);
    EXPECT_EQ(board->ItemAt(1)->name, program.show()->GetObject(1)->main_file());
    EXPECT_NE(board->cell_picture(kAudioEmptyUp).bits, nullptr);
    EXPECT_TRUE(board->HasSelection());
    // Index 2 is the value posted above; nothing else in the test selects an item. The main
    // panel's control must be enabled as a result.
    EXPECT_EQ(board->GetSelectedIndex(), 2);
    EXPECT_TRUE(play_from_here.enabled());
  }
  ResetAppFactories();
}

}  // namespace
}  // namespace tellarion::app
