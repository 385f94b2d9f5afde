// The picture viewer on the headless 1024 x 768 desktop and the virtual clock: a large picture
// with both scroll bars, fitting with the picture's shape kept, crop handles, a sound note
// recording that ends after its hour, a movie played through the movie window, closing and
// Apply.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "norv/clock.h"
#include "norv/desktop_test.h"
#include "norv/test_audio.h"
#include "picture_viewer_fakes.h"
#include "norv/test_support.h"
#include "viewer/picture_viewer.h"
#include "win/gdi.h"
#include "win/module.h"
#include "win/olectl.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/user_constants.h"
#include "win/wait.h"

namespace fotrix {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using test::FakeUI;
using test::MakePicture;

class PictureViewerTest : public ::testing::Test {
 protected:
  // Each test stands for a UI frame of its own.
  void SetUp() override { PictureViewer::ForgetPlacement(); }
  void TearDown() override {
    viewer_.reset();
    if (ui_.picture != nullptr) ui_.picture->Release();
    if (ui_.recorder != nullptr) {
      WaitForSingleObject(ui_.recorder, INFINITE);
      CloseHandle(ui_.recorder);
    }
  }
  void Show(int width, int height, int mode = PictureViewer::kStill) {
    ui_.settings.width = width;
    ui_.settings.height = height;
    ui_.settings.tint = 5;
    ui_.settings.crop_left = 3;
    ui_.picture = MakePicture(width, height);
    viewer_ = std::make_unique<PictureViewer>(mode);
    ASSERT_TRUE(viewer_->Create(ui_, GetModuleHandleA(nullptr)));
    viewer_->Refresh();
    norv::desktop::run_until_idle();
  }
  HWND window() const { return viewer_->window(); }
  SIZE Client() const {
    RECT client{};
    GetClientRect(window(), &client);
    return SIZE{client.right, client.bottom};
  }
  // A click on a caption button, as the window is told of it.
  void ClickButton(PictureViewer::Button button) {
    const RECT box = viewer_->Buttons()[button];
    ASSERT_FALSE(IsRectEmpty(&box)) << button;
    RECT rect{};
    GetWindowRect(window(), &rect);
    SendMessageA(window(), WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(rect.left + box.left + 2, rect.top + box.top + 2));
  }
  void Mouse(UINT message, int x, int y) {
    SendMessageA(window(), message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(x, y));
  }

  FakeUI ui_;
  std::unique_ptr<PictureViewer> viewer_;
};

TEST_F(PictureViewerTest, ALargePictureOpensAtScreenSizeWithBothBars) {
  Show(1500, 1125);
  RECT rect{};
  GetWindowRect(window(), &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
  EXPECT_EQ(rect.right - rect.left, 1024);
  EXPECT_EQ(rect.bottom - rect.top, 768);
  EXPECT_TRUE(IsWindowVisible(window()));
  EXPECT_EQ(ui_.shown, 1);
  const DWORD style = DWORD(GetWindowLongA(window(), GWL_STYLE));
  EXPECT_NE(style & WS_HSCROLL, 0u);
  EXPECT_NE(style & WS_VSCROLL, 0u);
  const SIZE client = Client();
  int min = 0, max = 0;
  GetScrollRange(window(), SB_VERT, &min, &max);
  EXPECT_EQ(max, 1125 - client.cy);
  GetScrollRange(window(), SB_HORZ, &min, &max);
  EXPECT_EQ(max, 1500 - client.cx);

  // A line is a quarter of the client size; the end of the range holds.
  SendMessageA(window(), WM_VSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(GetScrollPos(window(), SB_VERT), client.cy / 4);
  SendMessageA(window(), WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(GetScrollPos(window(), SB_HORZ), client.cx / 4);
  SendMessageA(window(), WM_HSCROLL, SB_PAGERIGHT, 0);
  EXPECT_EQ(GetScrollPos(window(), SB_HORZ), 1500 - client.cx);
  SendMessageA(window(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 10), 0);
  EXPECT_EQ(GetScrollPos(window(), SB_VERT), 10);

  // The same by the mouse: a click on the bar's lower arrow, then on the track left of the
  // horizontal thumb.
  RECT on_screen{0, 0, client.cx, client.cy};
  MapWindowPoints(window(), nullptr, reinterpret_cast<POINT*>(&on_screen), 2);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  norv::desktop::click(on_screen.right + bar / 2, on_screen.bottom - bar / 2);
  norv::desktop::run_until_idle();
  EXPECT_EQ(GetScrollPos(window(), SB_VERT), 10 + client.cy / 4);
  norv::desktop::click(on_screen.left + 2 * bar, on_screen.bottom + bar / 2);
  norv::desktop::run_until_idle();
  EXPECT_EQ(GetScrollPos(window(), SB_HORZ), std::max(0, 1500 - 2 * int(client.cx)));
}

TEST_F(PictureViewerTest, ANewViewerOpensWhereTheLastOneWasLeftUntilANewFrameForgetsIt) {
  Show(320, 240);
  SetWindowPos(window(), nullptr, 200, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  const RECT left_at = PictureViewer::LastPlacement();
  EXPECT_EQ(left_at.left, 200);
  EXPECT_EQ(left_at.top, 150);
  viewer_.reset();
  ui_.picture->Release();
  ui_.picture = nullptr;

  Show(400, 300);
  RECT rect{};
  GetWindowRect(window(), &rect);
  EXPECT_EQ(rect.left, 200);
  EXPECT_EQ(rect.top, 150);
  EXPECT_EQ(PictureViewer::LastPlacement().right, rect.right);  // its own size, at the old place
  viewer_.reset();
  ui_.picture->Release();
  ui_.picture = nullptr;

  PictureViewer::ForgetPlacement();
  Show(320, 240);
  GetWindowRect(window(), &rect);
  EXPECT_EQ(rect.left, 0);
  EXPECT_EQ(rect.top, 0);
}

TEST_F(PictureViewerTest, FittedPicturesKeepTheirShapeAndNeverGrowPastTheirSize) {
  Show(400, 300);
  EXPECT_EQ(Client().cx, 400);
  EXPECT_EQ(Client().cy, 300);
  EXPECT_EQ(GetWindowLongA(window(), GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
  ClickButton(PictureViewer::kFit);
  ASSERT_TRUE(viewer_->fit());
  const SIZE borders = [] {
    RECT rect{0, 0, 0, 0};
    AdjustWindowRectEx(&rect, PictureViewer::kStyle, FALSE, PictureViewer::kExStyle);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }();
  const struct {
    int width, height;
    int expected_width, expected_height;
  } cases[] = {
      {300, 300, 300, 225},  // the width changed most: the height follows it
      {300, 150, 200, 150},  // now the height did
      {800, 600, 400, 300},  // never past the picture
  };
  for (const auto& c : cases) {
    SetWindowPos(window(), nullptr, 0, 0, c.width + borders.cx, c.height + borders.cy, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(Client().cx, c.expected_width) << c.width << " x " << c.height;
    EXPECT_EQ(Client().cy, c.expected_height) << c.width << " x " << c.height;
  }
  MINMAXINFO limits{};
  SendMessageA(window(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&limits));
  EXPECT_EQ(limits.ptMaxTrackSize.x, 400 + borders.cx);
  EXPECT_EQ(limits.ptMinTrackSize.y, 48 + borders.cy);
  ClickButton(PictureViewer::kFullScreen);
  EXPECT_EQ(ui_.full_screens, 1);
}

TEST_F(PictureViewerTest, CropHandlesStopShortOfTheOppositeSide) {
  Show(400, 300);
  SendMessageA(window(), WM_KEYDOWN, 'C', 0);
  ASSERT_TRUE(viewer_->crop_mode());
  EXPECT_EQ(viewer_->HandleAt(POINT{398, 150}), PictureViewer::kRight);
  EXPECT_EQ(viewer_->HandleAt(POINT{2, 2}), PictureViewer::kTopLeft);
  EXPECT_EQ(viewer_->HandleAt(POINT{200, 150}), PictureViewer::kNoHandle);

  // The bottom-right corner sized in, then the rectangle moved: it stays on the picture.
  Mouse(WM_LBUTTONDOWN, 398, 298);
  Mouse(WM_MOUSEMOVE, 200, 150);
  Mouse(WM_LBUTTONUP, 200, 150);
  EXPECT_EQ(viewer_->crop().right, 200);
  EXPECT_EQ(viewer_->crop().bottom, 150);
  Mouse(WM_LBUTTONDOWN, 100, 75);
  Mouse(WM_MOUSEMOVE, 1100, 1075);
  Mouse(WM_LBUTTONUP, 1100, 1075);
  EXPECT_EQ(viewer_->crop().left, 200);
  EXPECT_EQ(viewer_->crop().top, 150);
  EXPECT_EQ(viewer_->crop().right, 400);
  EXPECT_EQ(viewer_->crop().bottom, 300);

  // The right side dragged past the left one stops 8 pixels from it.
  Mouse(WM_LBUTTONDOWN, 398, 225);
  Mouse(WM_MOUSEMOVE, -50, 225);
  Mouse(WM_LBUTTONUP, -50, 225);
  EXPECT_EQ(viewer_->crop().right, 208);
  // The top-left corner dragged past the bottom right does the same on both sides.
  Mouse(WM_LBUTTONDOWN, 201, 151);
  Mouse(WM_MOUSEMOVE, 500, 500);
  Mouse(WM_LBUTTONUP, 500, 500);
  EXPECT_EQ(viewer_->crop().left, 200);
  EXPECT_EQ(viewer_->crop().top, 300 - 8);
  SendMessageA(window(), WM_KEYDOWN, 'D', 0);

  // A double click crops: the clip window gets the rectangle.
  SendMessageA(window(), WM_LBUTTONDBLCLK, 0, MAKELPARAM(10, 10));
  EXPECT_FALSE(viewer_->crop_mode());
  ASSERT_EQ(ui_.clips.size(), 1u);
  EXPECT_EQ(ui_.clips[0].left, 200);
  EXPECT_EQ(ui_.clips[0].right, 208);
  EXPECT_EQ(ui_.clips[0].bottom - ui_.clips[0].top, 8);
}

// The recorder tells the viewer from its own thread (also run under ThreadSanitizer).
using PictureViewerThreads = PictureViewerTest;

TEST_F(PictureViewerThreads, ARecordingEndsByItselfAfterAnHour) {
  Show(320, 240, PictureViewer::kStillWithSound);
  EXPECT_TRUE(IsRectEmpty(&viewer_->Buttons()[PictureViewer::kPlay]));  // no note yet
  const std::int64_t start = norv::clock::now_ns();
  ClickButton(PictureViewer::kRecord);
  ASSERT_TRUE(viewer_->recording());
  EXPECT_EQ(ui_.limit, 3600000u);
  MSG message;
  while (viewer_->recording() && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  norv::desktop::run_until_idle();
  EXPECT_FALSE(viewer_->recording());
  EXPECT_GE(double(norv::clock::now_ns() - start) / 1e9, 3600.0);
  // The note can be played now.
  EXPECT_FALSE(IsRectEmpty(&viewer_->Buttons()[PictureViewer::kPlay]));
  ClickButton(PictureViewer::kPlay);
  EXPECT_TRUE(viewer_->playing());
  EXPECT_EQ(ui_.sounds, 1);
  SendMessageA(window(), PictureViewer::kSoundEnded, 0, 0);
  EXPECT_FALSE(viewer_->playing());
}

TEST_F(PictureViewerTest, AMoviePlaysThroughTheMovieWindowAndItsStopReachesTheViewer) {
  if (!norv::test::have_tool("ffmpeg")) GTEST_SKIP() << "ffmpeg is not installed";
  const auto folder = norv::test::fresh_dir("viewer_movie");
  const std::string avi = (folder / "movie.avi").string();
  ASSERT_EQ(norv::test::run_tool({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10",
                                  "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100", "-t", "0.5", "-c:v",
                                  "rawvideo", "-pix_fmt", "bgr24", "-c:a", "pcm_s16le", "-ac", "1", avi}),
            0);
  const std::string wav = (folder / "out.wav").string();
  setenv("NORV_AUDIO", ("file:" + wav).c_str(), 1);
  ui_.movie = TempFile::Create();
  ASSERT_TRUE(ui_.movie->SetPath(avi));
  Show(64, 48, PictureViewer::kMovie);
  ASSERT_NE(viewer_->movie_window(), nullptr);
  ASSERT_FALSE(IsRectEmpty(&viewer_->Buttons()[PictureViewer::kPlay]));
  EXPECT_TRUE(IsRectEmpty(&viewer_->Buttons()[PictureViewer::kFit]));  // no picture buttons for movies
  ClickButton(PictureViewer::kPlay);
  ASSERT_TRUE(viewer_->playing());
  EXPECT_TRUE(IsWindowVisible(viewer_->movie_window()));
  MSG message;
  while (viewer_->playing() && GetMessageA(&message, nullptr, 0, 0) > 0) DispatchMessageA(&message);
  EXPECT_FALSE(viewer_->playing());
  viewer_.reset();
  ui_.movie.reset();  // the movie was the test's own file
  std::string report;
  ASSERT_EQ(norv::test::run_tool({"sh", "-c", "sox \"$0\" -n remix 1 stat 2>&1", wav}, &report), 0) << report;
  EXPECT_GE(norv::test::sox_stat(report, "Length (seconds)"), 0.5) << report;
  EXPECT_NEAR(norv::test::sox_stat(report, "Maximum amplitude"), 0.125, 0.01) << report;  // the tone's own
  setenv("NORV_AUDIO", "null", 1);
}

TEST_F(PictureViewerTest, ClosingAsksOnlyFromTheCloseBoxAndApplyGivesEverythingBack) {
  Show(320, 240);
  ui_.confirm = false;
  SendMessageA(window(), WM_NCLBUTTONDOWN, HTCLOSE, 0);
  SendMessageA(window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(ui_.closes, 0);
  SendMessageA(window(), WM_CLOSE, 0, 0);
  EXPECT_EQ(ui_.closes, 1);

  ui_.settings.tint = -20;  // the control moved on meanwhile
  viewer_->Apply();
  EXPECT_EQ(ui_.applied_picture, ui_.picture);
  EXPECT_EQ(ui_.applied_raw, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(ui_.applied_settings.tint, 5);
  EXPECT_EQ(ui_.applied_settings.crop_left, 3);
  EXPECT_EQ(ui_.ui_refreshes, 1);

  ui_.busy = true;
  EXPECT_EQ(SendMessageA(window(), WM_MOUSEACTIVATE, 0, 0), MA_NOACTIVATEANDEAT);
}

}  // namespace
}  // namespace fotrix
