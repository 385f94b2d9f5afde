// The capture UI frame's picture viewer over a test control: the mode a picture is shown in, the
// viewer made on the first picture and shown when the picture is done, the focus it takes, and
// closing it with the picture commands and with the frame.
#include <gtest/gtest.h>

#include "norv/desktop_test.h"
#include "picture_viewer_fakes.h"
#include "ui/control_ids.h"
#include "ui_fake_control.h"
#include "win/memory.h"

namespace fotrix::test {
namespace {

namespace desktop = norv::desktop;

// The test control with a viewer site and a full-screen picture the test shows or hides.
class ViewerControl : public FakeControl {
 public:
  PictureViewerSite* ViewerSite() override { return with_site ? &site : nullptr; }
  bool FullScreenShown() override { return full_screen; }

  FakeUI site;
  bool with_site = true;
  bool full_screen = false;
};

class FrameViewer : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegisterUiServers();
    control_ = std::make_unique<ViewerControl>();
    control_->site.settings.width = 320;
    control_->site.settings.height = 200;
    control_->site.picture = MakePicture(320, 200);
    frame_ = std::make_unique<FotrixUIFrame>(*control_, nullptr);
    ASSERT_NE(frame_->panel_window(), nullptr);
    desktop::run_until_idle();
  }
  void TearDown() override {
    frame_.reset();
    if (control_->site.picture != nullptr) control_->site.picture->Release();
    control_.reset();
    CoUninitialize();
  }
  bool SaveEnabled() { return (frame_->panel_window()->control(ui::kSave)->GetState() & 0x60) == 0; }

  std::unique_ptr<ViewerControl> control_;
  std::unique_ptr<FotrixUIFrame> frame_;
};

TEST_F(FrameViewer, ThePictureShowsInTheModeOfTheSaveTypeAndTheSoundRequest) {
  struct Case {
    const char* type;
    bool audio;
    int mode;
  };
  const Case cases[] = {{"BMP", false, PictureViewer::kStill},
                        {"JPG", true, PictureViewer::kStillWithSound},
                        {"AVI", false, PictureViewer::kMovie},
                        {"avi", true, PictureViewer::kMovie}};
  for (const Case& c : cases) {
    control_->save_file_type = c.type;
    control_->audio_requested = c.audio;
    // A new viewer each time, and one already there taking the new mode.
    frame_->CloseViewer();
    ASSERT_EQ(frame_->ShowPicture(), S_OK) << c.type;
    ASSERT_NE(frame_->viewer(), nullptr);
    EXPECT_EQ(frame_->viewer()->mode(), c.mode) << c.type << " " << c.audio << " (new)";
    control_->save_file_type = "BMP";
    control_->audio_requested = false;
    EXPECT_EQ(frame_->ShowPicture(), S_OK);
    control_->save_file_type = c.type;
    control_->audio_requested = c.audio;
    const PictureViewer* first = frame_->viewer();
    EXPECT_EQ(frame_->ShowPicture(), S_OK);
    EXPECT_EQ(frame_->viewer(), first) << "one viewer at a time";
    EXPECT_EQ(frame_->viewer()->mode(), c.mode) << c.type << " " << c.audio << " (again)";
  }
}

TEST_F(FrameViewer, TheFirstPictureMakesAHiddenViewerThatShowsAndTakesTheFocusWhenThePictureIsDone) {
  ASSERT_EQ(frame_->ShowPicture(), S_OK);
  const HWND viewer = frame_->viewer()->window();
  ASSERT_NE(viewer, nullptr);
  EXPECT_FALSE(IsWindowVisible(viewer));
  frame_->AfterPicture();
  desktop::run_until_idle();
  EXPECT_TRUE(IsWindowVisible(viewer));
  EXPECT_EQ(GetFocus(), viewer);
  EXPECT_EQ(control_->site.shown, 1);

  // While the full-screen picture shows, the focus stays where it is.
  SetFocus(frame_->panel_window()->window());
  control_->full_screen = true;
  frame_->AfterPicture();
  EXPECT_EQ(GetFocus(), frame_->panel_window()->window());
  EXPECT_EQ(control_->site.shown, 2);

  // A save run of the pad puts the viewer aside; it keeps its place for when it comes back, and a
  // second picture of the run leaves it as it is.
  RECT shown{};
  GetWindowRect(viewer, &shown);
  frame_->MinimiseViewer();
  EXPECT_TRUE(IsIconic(viewer));
  frame_->MinimiseViewer();
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(viewer, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWMINIMIZED));
  ShowWindow(viewer, SW_RESTORE);
  RECT restored{};
  GetWindowRect(viewer, &restored);
  EXPECT_EQ(restored.left, shown.left);
  EXPECT_EQ(restored.right, shown.right);
  EXPECT_EQ(restored.bottom, shown.bottom);
}

TEST_F(FrameViewer, WithoutAViewerSiteNoViewerIsMade) {
  control_->with_site = false;
  EXPECT_EQ(frame_->ShowPicture(), E_FAIL);
  EXPECT_EQ(frame_->ShowMovie(true), E_FAIL);
  EXPECT_EQ(frame_->viewer(), nullptr);
  frame_->AfterPicture();
  frame_->CloseViewer();
  EXPECT_EQ(frame_->viewer(), nullptr);
}

TEST_F(FrameViewer, WithTheNewWindowOptionOffThePictureStaysInTheFrame) {
  control_->Set(UiProperty::kNewWndOpt, 0);
  EXPECT_EQ(frame_->ShowPicture(), S_OK);
  EXPECT_EQ(frame_->ShowMovie(true), S_OK);
  frame_->AfterPicture();
  EXPECT_EQ(frame_->viewer(), nullptr);
  // A viewer already open goes on showing the pictures.
  control_->Set(UiProperty::kNewWndOpt, 1);
  ASSERT_EQ(frame_->ShowPicture(), S_OK);
  control_->Set(UiProperty::kNewWndOpt, 0);
  EXPECT_EQ(frame_->ShowPicture(), S_OK);
  EXPECT_NE(frame_->viewer(), nullptr);
}

TEST_F(FrameViewer, AMovieMakesAViewerInMovieMode) {
  ASSERT_EQ(frame_->ShowMovie(true), S_OK);
  ASSERT_NE(frame_->viewer(), nullptr);
  EXPECT_EQ(frame_->viewer()->mode(), PictureViewer::kMovie);
  EXPECT_NE(frame_->viewer()->movie_window(), nullptr);
}

TEST_F(FrameViewer, ClosingTheViewerTakesThePictureCommandsAway) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
  frame_->SetPictureAvailable(block, true);
  GlobalFree(block);
  ASSERT_TRUE(SaveEnabled());
  ASSERT_EQ(frame_->ShowPicture(), S_OK);
  const HWND viewer = frame_->viewer()->window();
  frame_->CloseViewer();
  EXPECT_EQ(frame_->viewer(), nullptr);
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_FALSE(SaveEnabled());
}

TEST_F(FrameViewer, StoppingTheNoiseClosesAViewerWithoutAStill) {
  // A still stays.
  ASSERT_EQ(frame_->ShowPicture(), S_OK);
  frame_->AfterPicture();
  frame_->StopNoise();
  ASSERT_NE(frame_->viewer(), nullptr);
  // A viewer whose picture is no bitmap (a movie before its first frame) goes.
  control_->site.picture->Release();
  control_->site.picture = nullptr;
  frame_->AfterPicture();
  frame_->StopNoise();
  EXPECT_EQ(frame_->viewer(), nullptr);
}

TEST_F(FrameViewer, TheViewerGoesWithTheFrame) {
  ASSERT_EQ(frame_->ShowPicture(), S_OK);
  const HWND viewer = frame_->viewer()->window();
  frame_->DestroyWindow();
  EXPECT_FALSE(IsWindow(viewer));
  EXPECT_EQ(frame_->viewer(), nullptr);
}

}  // namespace
}  // namespace fotrix::test
