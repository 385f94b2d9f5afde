// Plays and previews of the running program on a recording engine: one at a time, the failing
// item's panel opened when a show stops on an error, and the video-mode command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "mainwindow/tellarion_window.h"
#include "panelbuild/panel_rows.h"
#include "program/tellarion_program.h"
#include "recording_ui.h"
#include "running_program.h"
#include "tellarion/show_object.h"
#include "tellarion/tellarion_show.h"
#include "test_paths.h"
#include "win/user.h"

namespace tellarion::app {
namespace {

using Lines = std::vector<std::string>;

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0 && setenv("NORV_AUDIO", "null", 1) == 0; }();

long Count(const Lines& lines, const std::string& prefix) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) { return line.starts_with(prefix); });
}

// Waits for the show thread, then handles the main window's messages until the program has
// taken the end of the play.
void FinishPlay(TellarionProgram& program) {
  ASSERT_TRUE(program.playback()->WaitForEnd(20000));
  MSG message;
  for (int round = 0; program.play_requested && round < 1000; ++round) {
    while (PeekMessageA(&message, program.main_hwnd(), 0, 0, PM_REMOVE)) DispatchMessageA(&message);
    if (program.play_requested) Sleep(10);
  }
  EXPECT_FALSE(program.play_requested);
}

class PlayCommandsTest : public ::testing::Test {
 protected:
  // A picture file of the program's folder, as the show names it.
  std::string Picture(const char* name) {
    tellarion::test::WriteBytes(running_.folder() / name, "x");
    return running_.WinPath(running_.folder() / name);
  }

  test::RunningProgram running_{"tellarion-play"};
  test::UiLog ui_;
};

TEST_F(PlayCommandsTest, TwoQuickPlaysStartOneShowAndTheNextPlayWaitsForItsEnd) {
  const std::string picture = Picture("a.jpg");
  running_.Run([&](TellarionProgram& program) {
    program.show()->AppendFile(picture.c_str());
    EXPECT_TRUE(program.StartPlaying(0, false));
    EXPECT_TRUE(program.StartPlaying(0, false));
    FinishPlay(program);
    EXPECT_EQ(Count(running_.engine().lines(), "CommandLine(PrintStatus)"), 1);
    EXPECT_TRUE(program.StartPlaying(0, false));
    FinishPlay(program);
  });
  EXPECT_EQ(Count(running_.engine().lines(), "CommandLine(PrintStatus)"), 2);
}

// The show stops on a missing file; its item (or the show tile, for the show's own sound) is
// selected and its panel (the sound's, when the sound is what is missing) opens.
TEST_F(PlayCommandsTest, AShowThatStopsOnAMissingFileOpensThePanelOfWhatIsMissing) {
  enum Missing { kItemSound, kPicture, kShowSound };
  struct Case {
    const char* what;
    Missing missing;
    const char* panel;
  };
  const Case cases[] = {
      {"item sound", kItemSound, "TellarionAudioProperties"},
      {"picture", kPicture, "TellarionPictureProperties"},
      {"show sound", kShowSound, "TellarionAudioProperties"},
  };
  const std::string first = Picture("a.jpg");
  const std::string second = Picture("b.jpg");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running_.Run([&](TellarionProgram& program) {
      Factories().create_ui_object = test::RecordingUiFactory(&ui_);
      program.set_reporting_level(0);
      program.show()->AppendFile(first.c_str());
      program.show()->AppendFile(c.missing == kPicture ? "C:\\nowhere\\gone.jpg" : second.c_str());
      if (c.missing == kItemSound) program.show()->GetObject(1)->sound_file = "C:\\nowhere\\gone.wav";
      if (c.missing == kShowSound) program.show()->GetShowObject()->sound_file = "C:\\nowhere\\gone.wav";
      program.storyboard()->Rebuild();
      program.RefreshShowTile();
      ASSERT_TRUE(program.StartPlaying(0, false));
      FinishPlay(program);
      EXPECT_TRUE(program.property_panel_open);
      StoryboardStrip* selected = c.missing == kShowSound ? program.show_tile() : program.storyboard();
      ASSERT_TRUE(selected->HasSelection());
      EXPECT_EQ(selected->SelectedIndex(), c.missing == kShowSound ? 0 : 1);
      EXPECT_EQ(selected->IsAudioCellSelected(), c.missing != kPicture);
      EXPECT_NE(std::find(ui_.lines.begin(), ui_.lines.end(), std::string("panel.PutInWindow ") + c.panel),
                ui_.lines.end());
      program.ClosePropertyPanel();
    });
    ui_.lines.clear();
  }
}

TEST_F(PlayCommandsTest, APreviewOfABinPictureStartsOnceAndGivesTheCursorBack) {
  const std::string picture = Picture("view.jpg");
  running_.Run([&](TellarionProgram& program) {
    program.ViewObject(picture);
    program.ViewObject(picture);
    EXPECT_TRUE(program.viewing_object);
    // The picture stays until the user moves on.
    for (int waited = 0; !program.show()->IsPaused() && waited < 10000; ++waited) Sleep(1);
    ASSERT_TRUE(program.show()->IsPaused());
    program.show()->SetPlayCommand(kPlayNext);
    FinishPlay(program);
    EXPECT_FALSE(program.viewing_object);
    EXPECT_FALSE(program.IsCursorHidden());
    EXPECT_FALSE(program.property_panel_open);
  });
  EXPECT_EQ(Count(running_.engine().lines(), "cmdGraphicsLoadFile(view.jpg"), 1);
}

// The command asks the engine for 640 x 480 and then for the desktop's mode, which it reads again
// when it did not know it.
TEST_F(PlayCommandsTest, TheVideoModeCommandAsksForSmallScreenAndBackForTheDesktop) {
  struct Case {
    const char* what;
    std::array<int, 4> desktop;
    Lines requests;
  };
  const Case cases[] = {
      {"desktop known", {1024, 768, 32, 75}, {"Reserved34(640,480,16,60)", "Reserved34(1024,768,32,75)"}},
      {"desktop unknown", {0, 0, 0, 0}, {"_GetDesktopMode()", "Reserved34(640,480,16,60)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running_.engine().desktop_mode = c.desktop;
    running_.Run([&](TellarionProgram& program) {
      const std::size_t before = running_.engine().lines().size();
      program.ToggleVideoMode();
      program.ToggleVideoMode();
      const Lines lines = running_.engine().lines();
      Lines requests;
      for (std::size_t i = before; i < lines.size(); ++i)
        if (lines[i].starts_with("Reserved34") || lines[i].starts_with("_GetDesktopMode")) requests.push_back(lines[i]);
      EXPECT_EQ(requests, c.requests);
    });
  }
}

// Command 1030 enters play mode for the show; the show keeps the engine's answer.
TEST_F(PlayCommandsTest, CommandInitPlayModeEntersPlayModeAndTheShowKeepsTheAnswer) {
  struct Case {
    const char* what;
    HRESULT engine_answer;
    bool in_play_mode;
  };
  const Case cases[] = {{"accepted", S_OK, true}, {"refused", HRESULT(0x88760091u), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    running_.engine().init_play_mode_result = c.engine_answer;
    running_.Run([&](TellarionProgram& program) {
      const std::size_t before = running_.engine().lines().size();
      SendMessageA(program.main_hwnd(), WM_COMMAND, 1030, 0);
      const Lines lines = running_.engine().lines();
      EXPECT_EQ(Count(Lines(lines.begin() + long(before), lines.end()), "_InitPlayMode("), 1);
      EXPECT_EQ(program.show()->IsInPlayMode(), c.in_play_mode);
      EXPECT_EQ(program.show()->GetLastResult(), c.engine_answer);
      program.playback()->Abort();
    });
  }
}

// Play mode hides the mouse; once the desktop has its mode back the mouse is shown again where it
// was when play mode began, and only that once.
TEST_F(PlayCommandsTest, TheDesktopModeComingBackAfterAShowPutsTheMouseBack) {
  const std::string picture = Picture("a.jpg");
  running_.Run([&](TellarionProgram& program) {
    program.show()->AppendFile(picture.c_str());
    SetCursorPos(100, 120);
    ASSERT_TRUE(program.StartPlaying(0, false));
    FinishPlay(program);
    EXPECT_TRUE(program.show()->IsCursorRestorePending());
    SetCursorPos(5, 6);
    program.HideCursor(true);
    SendMessageA(program.main_hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    POINT mouse{};
    GetCursorPos(&mouse);
    EXPECT_EQ(mouse.x, 100);
    EXPECT_EQ(mouse.y, 120);
    EXPECT_FALSE(program.IsCursorHidden());
    EXPECT_FALSE(program.show()->IsCursorRestorePending());
    SetCursorPos(5, 6);
    SendMessageA(program.main_hwnd(), WM_DISPLAYCHANGE, 32, MAKELPARAM(1024, 768));
    GetCursorPos(&mouse);
    EXPECT_EQ(mouse.x, 5);
  });
}

// The restore button brings the minimised window back with the mouse where it was.
TEST_F(PlayCommandsTest, RestoringTheMainWindowLeavesTheMouseWhereItWas) {
  running_.Run([&](TellarionProgram& program) {
    ShowWindow(program.main_hwnd(), SW_SHOW);
    program.MinimizeMainWindow();
    ASSERT_TRUE(IsIconic(program.main_hwnd()));
    SetCursorPos(300, 200);
    program.window()->SetFlag(true);
    program.RestoreMainWindow();
    EXPECT_FALSE(IsIconic(program.main_hwnd()));
    POINT mouse{};
    GetCursorPos(&mouse);
    EXPECT_EQ(mouse.x, 300);
    EXPECT_EQ(mouse.y, 200);
    EXPECT_FALSE(program.window()->GetFlag());
  });
}

}  // namespace
}  // namespace tellarion::app
