// The picture view: fitting, actual size, panning kept inside, zooming by a right-button drag,
// the switches without an option word, one view per process and the cursor that hides itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/clock.h"
#include "options_fixture.h"
#include "view/picture_view.h"
#include "win/timing.h"
#include "win/user_constants.h"

namespace {

// Set before main, as the cursor test below expects an exact number of milliseconds.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using pixoptions::PictureView;
using pixoptions::PictureViewCreateInfo;

// Packs x into the low word and y into the high word, the layout that Handle takes apart.
LPARAM At(int x, int y) { return MAKELPARAM(x, y); }

class PictureViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Checks that the variable was set and also that the clock took it up.
    ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    pixoptions::test::RegisterLibraries();
    ASSERT_EQ(CoCreateInstance(CLSID_PixImage, nullptr, CLSCTX_INPROC_SERVER, IID_IPixvertImage,
                               reinterpret_cast<void**>(&picture_)),
              S_OK);
    // 0x400 is the one pixel format that SetPicture accepts.
    ASSERT_EQ(picture_->Create(100, 50, 0x400), S_OK);
  }
  // The view is closed first because it holds COM objects of its own. Its destructor calls Close
  // once more after this, and by then there is nothing left to give back.
  void TearDown() override {
    view_.Close();
    if (picture_ != nullptr) picture_->Release();
    CoUninitialize();
  }

  // A 400 x 400 view of the 100 x 50 picture, without option word unless one is given.
  HRESULT Open(DWORD* options = nullptr) {
    PictureViewCreateInfo info;
    info.flags = pixoptions::kViewRect | pixoptions::kViewStyle | pixoptions::kViewPicture;
    info.x = 10;
    info.y = 10;
    info.width = 400;
    info.height = 400;
    // A popup style without a frame keeps the client area at the full 400 x 400, on which the
    // numbers in these tests rest.
    info.style = WS_POPUP | WS_VISIBLE;
    info.picture = picture_;
    // Without the flag Create uses its own defaults, so a null pointer here tests those.
    if (options != nullptr) {
      info.flags |= pixoptions::kViewOptionWord;
      info.option_word = options;
    }
    return view_.Start(&info, false);
  }

  // A sent message has been handled when the call returns, so a test can check the view's state on
  // the next line.
  void Send(UINT message, WPARAM wparam, LPARAM lparam) { SendMessageA(view_.window(), message, wparam, lparam); }

  IPixvertImage* picture_ = nullptr;
  PictureView view_;
};

// The fit is the smaller of 400 / 100 and 400 / 50, which is 4. The picture then shows as 400 x
// 200, leaving (400 - 200) / 2 = 100 above it. At actual size the left edge is (400 - 100) / 2 =
// 150.
TEST_F(PictureViewTest, APictureFitsWithoutUpperLimitAndZoomsToAWidth32nd) {
  ASSERT_EQ(Open(), S_OK);
  EXPECT_FLOAT_EQ(view_.scale(), 4.0f);
  EXPECT_FLOAT_EQ(view_.x(), 0.0f);
  EXPECT_FLOAT_EQ(view_.y(), 100.0f);  // centred
  view_.ActualSize();
  EXPECT_FLOAT_EQ(view_.scale(), 1.0f);
  EXPECT_FLOAT_EQ(view_.x(), 150.0f);
  view_.Fit();
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At(200, 200));
  // Each move lies 200 pixels below the anchor and multiplies the scale by 1 + 200 * 0.0025 = 1.5.
  // It goes 4, 6, 9 and then stops at the limit, 400 / 32 in whole numbers, which is 12.
  for (int step = 0; step < 40; ++step) Send(WM_MOUSEMOVE, MK_RBUTTON, At(200, 400));
  Send(WM_RBUTTONUP, 0, At(200, 200));
  EXPECT_FLOAT_EQ(view_.scale(), 12.0f);
}

TEST_F(PictureViewTest, ARightDragOf40PixelsDownZoomsBy11PerStep) {
  ASSERT_EQ(Open(), S_OK);
  Send(WM_RBUTTONDOWN, MK_RBUTTON, At(200, 200));
  Send(WM_MOUSEMOVE, MK_RBUTTON, At(200, 240));
  // 40 pixels give the factor 1 + 40 * 0.0025 = 1.1. The left edge moves to 0 + (200 / 4) * (4 -
  // 4.4) = -20, and (200 + 20) / 4.4 is still picture column 50.
  EXPECT_NEAR(view_.scale(), 4.4f, 1e-4);
  Send(WM_MOUSEMOVE, MK_RBUTTON, At(200, 240));  // the anchor went back to the centre
  EXPECT_NEAR(view_.scale(), 4.84f, 1e-4);
  // The picture point under the pressed point stays put.
  EXPECT_NEAR((200 - view_.x()) / view_.scale(), 50.0f, 1e-3);
  Send(WM_RBUTTONUP, 0, At(200, 240));
}

TEST_F(PictureViewTest, PanningKeeps32PixelsInside) {
  ASSERT_EQ(Open(), S_OK);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At(200, 200));
  // The fitted picture shows as 400 x 200, and each move shifts it by 200 pixels up and left. It
  // reaches the limit on the second move, and the remaining ones must not carry it further.
  for (int step = 0; step < 20; ++step) Send(WM_MOUSEMOVE, MK_LBUTTON, At(0, 0));
  EXPECT_FLOAT_EQ(view_.x(), 32.0f - 400.0f);
  EXPECT_FLOAT_EQ(view_.y(), 32.0f - 200.0f);
  for (int step = 0; step < 20; ++step) Send(WM_MOUSEMOVE, MK_LBUTTON, At(399, 399));
  EXPECT_FLOAT_EQ(view_.x(), 400.0f - 32.0f);
  EXPECT_FLOAT_EQ(view_.y(), 400.0f - 32.0f);
  Send(WM_LBUTTONUP, 0, At(399, 399));
}

TEST_F(PictureViewTest, SwitchesFollowTheOptionWord) {
  ASSERT_EQ(Open(), S_OK);
  EXPECT_TRUE(view_.filter());
  EXPECT_TRUE(view_.quick_view());
  EXPECT_FALSE(view_.auto_zoom());
  // The first view has to go before another can open, since its window class is still registered.
  view_.Close();
  DWORD options = pixoptions::kViewAutoZoom;
  ASSERT_EQ(Open(&options), S_OK);
  EXPECT_FALSE(view_.filter());
  EXPECT_FALSE(view_.quick_view());
  EXPECT_TRUE(view_.auto_zoom());
}

// The second Start fails when it registers the window class, before a window is made. Create with
// a null pointer returns before it touches the open view.
TEST_F(PictureViewTest, OneViewPerProcess) {
  ASSERT_EQ(Open(), S_OK);
  PictureView second;
  PictureViewCreateInfo info;
  info.flags = pixoptions::kViewPicture;
  info.picture = picture_;
  EXPECT_EQ(second.Start(&info, false), E_FAIL);
  EXPECT_EQ(second.window(), nullptr);
  EXPECT_EQ(view_.Create(nullptr), E_INVALIDARG);
}

TEST_F(PictureViewTest, TheCursorHidesOnTheFifthTickWithoutMovement) {
  ASSERT_EQ(Open(), S_OK);
  // Start hides the cursor itself, so it is hidden before the mouse has moved.
  EXPECT_TRUE(view_.cursor_hidden());
  Send(WM_MOUSEMOVE, 0, At(100, 100));
  EXPECT_FALSE(view_.cursor_hidden());
  // The time is taken after the move, which started the timer. Five ticks of 200 ms make the 1000
  // ms expected below.
  const DWORD moved = GetTickCount();
  MSG message{};
  // The loop delivers the timer messages, and the 5000 ms limit ends it if the cursor stays
  // visible.
  while (!view_.cursor_hidden() && GetTickCount() - moved < 5000 && GetMessageA(&message, nullptr, 0, 0) > 0)
    DispatchMessageA(&message);
  EXPECT_TRUE(view_.cursor_hidden());
  EXPECT_EQ(GetTickCount() - moved, 1000u);
}

TEST_F(PictureViewTest, WithoutTheStripOptionTheStripSlidesOutAndHides) {
  DWORD options = pixoptions::kViewNoEffect;
  ASSERT_EQ(Open(&options), S_OK);
  EXPECT_FALSE(view_.strip_shown());
  // 72 frames, each button gaining speed by its own step: Stream's (0.09 a frame) went furthest.
  EXPECT_GT(view_.button_offset(PictureView::kFilter), 100.0f);
  EXPECT_GT(view_.button_offset(PictureView::kStream), view_.button_offset(PictureView::kFilter));
  // A false result means that the strip did not take the click, so the window would offer it to
  // the navigator and then to panning.
  EXPECT_FALSE(view_.ClickStrip(POINT{300, 50}));
}

TEST_F(PictureViewTest, TheStripsButtonsSwitchFilterAutoZoomAndTheNavigator) {
  DWORD options = pixoptions::kViewButtonStrip | pixoptions::kViewCaptions | pixoptions::kViewFilter;
  ASSERT_EQ(Open(&options), S_OK);
  EXPECT_TRUE(view_.strip_shown());
  EXPECT_EQ(view_.size_caption(), "(100,50)");
  // The strip takes the right 144 of 400 pixels, so it starts at 256. Rows are 26 pixels apart
  // from 44 down: index 0 is clicked at (296, 49) and index 1 at (296, 75).
  const LONG strip_left = 400 - 144;
  auto button = [&](int index) { return At(strip_left + 40, 44 + 26 * index + 5); };
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button(PictureView::kFilter));
  EXPECT_FALSE(view_.filter());
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button(PictureView::kAutoZoom));
  EXPECT_TRUE(view_.auto_zoom());
  EXPECT_FALSE(view_.navigator_shown());
  EXPECT_EQ(view_.navigator_drop(), 256);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button(PictureView::kPreview));
  EXPECT_TRUE(view_.navigator_shown());
  EXPECT_EQ(view_.navigator_drop(), 0);  // slid up into its place
  // A pressed button's face slid 16 pixels left and back when released.
  EXPECT_FLOAT_EQ(view_.button_offset(PictureView::kPreview), -16.0f);
  Send(WM_LBUTTONDOWN, MK_LBUTTON, button(PictureView::kPreview));
  EXPECT_FLOAT_EQ(view_.button_offset(PictureView::kPreview), 0.0f);
  EXPECT_EQ(view_.navigator_drop(), 256);
  // A click beside the strip pans.
  Send(WM_LBUTTONDOWN, MK_LBUTTON, At(10, 300));
  // The point (10, 300) lies left of the strip. The move adds 20 - 10 = 10 to the left edge, which
  // fitting had put at 0.
  Send(WM_MOUSEMOVE, MK_LBUTTON, At(20, 300));
  Send(WM_LBUTTONUP, 0, At(20, 300));
  EXPECT_NE(view_.x(), 0.0f);
}

// The slideshow's next picture, kept for the callback.
std::string g_next_picture;
// The callback gets only the buffer to fill, so the path reaches it through the global, which must
// be set before the stream's timer fires.
LONG NextPicture(char* name) {
  std::snprintf(name, MAX_PATH, "%s", g_next_picture.c_str());
  return 0;
}

// The slideshow's loads run on a thread of their own (also under ThreadSanitizer).
class PictureViewThreads : public PictureViewTest {};

TEST_F(PictureViewThreads, TheSlideshowLoadsTheNextPictureOnItsOwnThread) {
  const std::filesystem::path folder = norv::test::fresh_dir("show");
  for (const char* size : {"100x50", "60x80"})
    ASSERT_EQ(norv::test::run_tool({"convert", "-size", size, "xc:orange", "BMP3:" + (folder / (std::string(size) + ".bmp")).string()}), 0);
  g_next_picture = (folder / "60x80.bmp").string();
  const std::string first = (folder / "100x50.bmp").string();
  PictureViewCreateInfo info;
  DWORD options = pixoptions::kViewStream;
  // No style is given, so the window takes Create's default one and its client area has to be
  // asked for below.
  info.flags = pixoptions::kViewRect | pixoptions::kViewFileName | pixoptions::kViewOptionWord | pixoptions::kViewCallbacks;
  info.width = 400;
  info.height = 400;
  info.file_name = first.c_str();
  info.option_word = &options;
  info.next = &NextPicture;
  // Start loads the first file before it returns, so its width can be checked at once.
  ASSERT_EQ(view_.Start(&info, false), S_OK);
  EXPECT_EQ(view_.picture_width(), 100);
  const DWORD started = GetTickCount();
  MSG message{};
  // Both the stream's timer and the message carrying the loaded picture arrive through this loop.
  // The 10000 ms limit ends it if no picture comes.
  while (view_.picture_width() == 100 && GetTickCount() - started < 10000 && GetMessageA(&message, nullptr, 0, 0) > 0)
    DispatchMessageA(&message);
  EXPECT_EQ(view_.picture_width(), 60);
  EXPECT_EQ(view_.picture_height(), 80);
  // The picture may change only after one full stream period of 4000 ms.
  EXPECT_GE(GetTickCount() - started, 4000u);
  // Fitted again into the framed window's client area.
  EXPECT_FLOAT_EQ(view_.scale(), std::min(view_.client_width() / 60.0f, view_.client_height() / 80.0f));
}

}  // namespace
