// The full-screen picture view: the options it gives back, where the picture goes and how large,
// the keys, the mouse, the preview, the button panel, the slide show and printing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "view_script.h"
#include "win/gdi.h"
#include "win/memory.h"

namespace imageroamer::test {
namespace {

// The view runs once for each option value, and what comes back is compared bit by bit. 0x8C comes
// back as 0x88 and 0xFF as 0xFB, so bit 0x04 is dropped while the rest of the low byte stays.
// 0x104 comes back as 0, so a bit above the low byte is dropped too.
TEST_F(PictureViewTest, GivesTheOptionsBackWithoutTheSlideShowBit) {
  const std::string path = Picture("a.bmp", 64, 48, "#2040C0");
  struct Case {
    DWORD in;
    DWORD out;
  };
  for (const Case& c : {Case{0x88, 0x88}, Case{0x8C, 0x88}, Case{0x00, 0x00}, Case{0xFF, 0xFB}, Case{0x104, 0x00}}) {
    bool streaming = false;
    // The stream flag is copied out while the view is open, because the view is gone by the time
    // Run returns. This shows that the bit missing from the result was still obeyed.
    const DWORD out = Run(path, c.in, {Check([&](PictureView& view) { streaming = view.stream; })});
    EXPECT_EQ(out, c.out) << std::hex << c.in;
    EXPECT_EQ(streaming, (c.in & kViewStream) != 0) << std::hex << c.in;
  }
  // Nothing of the view is left for the program's own loop.
  MSG left{};
  // PM_REMOVE also takes a leftover WM_QUIT off the queue, so a failure here does not carry the
  // message into a later message loop.
  EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(FindWindowA(kPictureViewClass, nullptr), nullptr);
}

TEST_F(PictureViewTest, ShowsThePictureCentredWithItsSizeInTheInfoBar) {
  const std::string path = Picture("centre.bmp", 320, 240, "#20C040");
  Run(path, kViewInfoBar | kViewQuickView,
      {Check([&](PictureView& view) {
        EXPECT_EQ(view.size_text, "(320,240)");
        const WmxSpriteInfoEx picture = Info(view, view.picture);
        // One pixel less each way, centred.
        EXPECT_EQ(picture.width, 319);
        EXPECT_EQ(picture.height, 239);
        // With a 1024 by 768 screen this is (1024 - 319 + 1) / 2 = 353, and 265 for the top. The
        // added 1 rounds the halves up, so changing the view's rounding by one pixel fails here.
        EXPECT_EQ(picture.left, (kW - 319 + 1) / 2);
        EXPECT_EQ(picture.top, (kH - 239 + 1) / 2);
        EXPECT_TRUE(Near(ScreenAt(kW / 2, kH / 2), 0x20C040));
        // Row 100 lies above the picture's top at 265 and below the rows counted for the info bar,
        // so the plain black background must show.
        EXPECT_TRUE(Near(ScreenAt(kW / 2, 100), 0x000000));
        // The info bar: the path at its left, the size at its right, over a dark band.
        EXPECT_EQ(view.info_path.text, path);
        EXPECT_EQ(view.info_size.x, kW - view.info_size.width - 40);
        EXPECT_GT(view.info_size.width, 20);
        const auto screen = norv::desktop::capture_desktop();
        int lit = 0;
        // Counts the pixels in the 22 rows from 16 to 37 whose low colour byte is above 0x80. The
        // band is dark and the picture starts far below, so bright pixels here come from the text.
        // The bound of 100 asks for drawn text without depending on the exact glyphs.
        for (LONG x = 16; x < kW - 16; ++x)
          for (LONG y = 16; y < 38; ++y) lit += (screen.at(x, y) & 0xFF) > 0x80 ? 1 : 0;
        EXPECT_GT(lit, 100);
      })});
  // The expectations above sit inside a step, so a view that closed early would skip them without
  // any failure. The step count proves that they ran.
  EXPECT_EQ(steps_done_, 1u);
}

TEST_F(PictureViewTest, FitsAPictureToTheScreenBetweenHalfAndAThirtySecondOfItsWidth) {
  struct Case {
    int width, height;
    float scale;
  };
  // 640 by 480 gives the smaller of 1024 / 639 = 1.6025 and 768 / 479 = 1.6033, so the width
  // decides. 4000 by 3000 would need about 0.256 and is raised to 0.5. 8 by 6 would need 128 or
  // more and is cut to 32.
  const Case cases[] = {
      {640, 480, std::min(1024.0f / 639.0f, 768.0f / 479.0f)},
      {4000, 3000, 0.5f},
      {8, 6, 32.0f},
      // A picture of one pixel still gets a sprite and a finite scale.
      {1, 1, 32.0f},
  };
  for (const Case& c : cases) {
    const std::string path = Picture("fit.bmp", c.width, c.height, "#C08020");
    WmxSpriteInfoEx picture{};
    Run(path, kViewFit, {Check([&](PictureView& view) { picture = Info(view, view.picture); })});
    EXPECT_FLOAT_EQ(picture.scaleX, c.scale) << c.width;
    EXPECT_FLOAT_EQ(picture.scaleY, c.scale) << c.width;
    // The sprite is one pixel smaller than the picture each way, which would leave 0 for a
    // one-pixel picture. The lower bound of 1 keeps the division behind the scale finite.
    const LONG width = std::max(c.width - 1, 1), height = std::max(c.height - 1, 1);
    EXPECT_EQ(picture.width, width);
    // The scaled size is cut to whole pixels before centring. 8 pixels wide gives 7 * 32 = 224 and
    // a left edge of 400. 4000 wide gives 1999 and -975 / 2 = -487, so a picture too large for the
    // screen starts outside it and overhangs on both sides.
    EXPECT_EQ(picture.left, (kW - LONG(float(width) * c.scale)) / 2) << c.width;
    EXPECT_EQ(picture.top, (kH - LONG(float(height) * c.scale)) / 2) << c.width;
  }
}

TEST_F(PictureViewTest, ArrowKeysPanAndStopWithThirtyTwoPixelsOnTheScreen) {
  const std::string path = Picture("pan.bmp", 201, 101, "#8080F0");
  // The picture starts at (412, 334): (1024 - 200 + 1) / 2 and (768 - 100 + 1) / 2, both cut to
  // whole pixels.
  const LONG x0 = (kW - 200 + 1) / 2, y0 = (kH - 100 + 1) / 2;
  struct Case {
    std::vector<int> keys;
    bool control;
    LONG x, y;
  };
  // A plain press moves by 20 pixels. Two presses down with Control add up to 400, just under the
  // 402 left before the stop at 768 - 32 = 736, so y ends at 734. Three presses sideways run into
  // the stops: the left edge ends at 992, or at 32 - 200 = -168 where the picture's last 32
  // columns remain visible.
  const Case cases[] = {
      {{VK_RIGHT}, false, x0 + 20, y0},
      {{VK_LEFT, VK_UP}, false, x0 - 20, y0 - 20},
      {{VK_DOWN, VK_DOWN}, true, x0, y0 + 400 - 400 + std::min<LONG>(400, kH - 32 - y0)},
      {{VK_RIGHT, VK_RIGHT, VK_RIGHT}, true, kW - 32, y0},
      {{VK_LEFT, VK_LEFT, VK_LEFT}, true, 32 - 200, y0},
  };
  for (const Case& c : cases) {
    WmxSpriteInfoEx picture{};
    Run(path, 0,
        {Do([&](PictureView&) {
           // Control has to be down before the first arrow key and stay down until the last, or
           // the presses count as small steps. It is released within the same step so that the
           // next case does not start with it held.
           if (c.control) norv::desktop::key_down(VK_CONTROL);
           for (int key : c.keys) norv::desktop::key_press(key);
           if (c.control) norv::desktop::key_up(VK_CONTROL);
         }),
         Check([&](PictureView& view) { picture = Info(view, view.picture); })});
    // The number of keys is printed on a failure to help tell which case it was.
    EXPECT_EQ(picture.left, c.x) << c.keys.size();
    EXPECT_EQ(picture.top, c.y) << c.keys.size();
  }
}

TEST_F(PictureViewTest, HomeSwitchesBetweenTheFitAndThePictureAtItsSize) {
  // 641 by 481 gives a sprite of 640 by 480, for which 1024 / 640 and 768 / 480 are both 1.6. The
  // fitted picture therefore fills the screen exactly and its left edge is 0.
  const std::string path = Picture("home.bmp", 641, 481, "#F02020");
  std::vector<float> scales;
  const DWORD out = Run(path, 0,
                        {Do([](PictureView&) { norv::desktop::key_press(VK_HOME); }),
                         Check([&](PictureView& view) {
                           const auto info = Info(view, view.picture);
                           scales.push_back(info.scaleX);
                           EXPECT_EQ(info.left, 0);
                           EXPECT_TRUE(view.fit);
                         }),
                         Do([](PictureView&) { norv::desktop::key_press(VK_HOME); }),
                         Check([&](PictureView& view) {
                           const auto info = Info(view, view.picture);
                           scales.push_back(info.scaleX);
                           EXPECT_EQ(info.left, (kW - 640) / 2);
                           EXPECT_FALSE(view.fit);
                         })});
  // An assertion rather than an expectation, since the lines below index the vector and would read
  // past its end if a step had not run.
  ASSERT_EQ(scales.size(), 2u);
  EXPECT_FLOAT_EQ(scales[0], 1.6f);
  EXPECT_FLOAT_EQ(scales[1], 1.0f);
  // The second press undoes the first, so the fit is off again and the options come back as they
  // went in.
  EXPECT_EQ(out, 0u);
}

TEST_F(PictureViewTest, RightDragZoomsAroundThePressPointBetweenItsLimits) {
  const std::string path = Picture("zoom.bmp", 401, 301, "#40F0F0");
  std::vector<WmxSpriteInfoEx> seen;
  // Each call adds a snapshot of the picture sprite, so the three stages of the drag can be
  // compared after the view has closed.
  auto record = [&](PictureView& view) { seen.push_back(Info(view, view.picture)); };
  Run(path, kViewFit,
      {// A short drag down enlarges, keeping the picture point under the press in place.
       Do([](PictureView&) { ScreenDrag(412, 284, 412, 304, 1); }), Check(record),
       // Far down: no more than 1024 div 32; far up: no less than a half.
       Do([](PictureView&) {
         // One drag can be no longer than the screen is high, so the zoom is built up from
         // repeated drags. Twelve of 600 pixels each are meant to go well past the limit, so that
         // the value read afterwards is the limit itself.
         for (int i = 0; i < 12; ++i) ScreenDrag(512, 100, 512, 700, 1);
       }),
       Check(record),
       Do([](PictureView&) {
         // The way back is longer, from 32 down to 0.5, a factor of 64, and each drag covers 690
         // pixels.
         for (int i = 0; i < 12; ++i) ScreenDrag(512, 700, 512, 10, 1);
       }),
       Check(record)});
  ASSERT_EQ(seen.size(), 3u);
  // Both ratios are 2.56 for the sprite of 400 by 300, so the picture fills the screen before the
  // first drag and its corner is at about (0, 0).
  const float fitted = std::min(1024.0f / 400.0f, 768.0f / 300.0f);
  EXPECT_GT(seen[0].scaleX, fitted);
  const float x0 = (kW - std::trunc(400 * fitted)) / 2, y0 = (kH - std::trunc(300 * fitted)) / 2;
  // The picture point under (412, 284) stays within a pixel of it.
  const float u = (412 - x0) / fitted, v = (284 - y0) / fitted;
  // u is the press point in the picture's own pixels, about 412 / 2.56 = 161. Mapped back through
  // the new corner and scale it must land on 412 again. The tolerance of 1.5 covers sprite
  // positions being whole pixels.
  EXPECT_NEAR(seen[0].left + u * seen[0].scaleX, 412, 1.5);
  EXPECT_NEAR(seen[0].top + v * seen[0].scaleY, 284, 1.5);
  EXPECT_FLOAT_EQ(seen[1].scaleX, 32.0f);
  EXPECT_FLOAT_EQ(seen[2].scaleX, 0.5f);
}

TEST_F(PictureViewTest, LeftDragPansAndKeepsThirtyTwoPixelsOfThePicture) {
  const std::string path = Picture("drag.bmp", 101, 101, "#F0F040");
  std::vector<WmxSpriteInfoEx> seen;
  auto record = [&](PictureView& view) { seen.push_back(Info(view, view.picture)); };
  Run(path, 0,
      {// Each press far from the last, so that none makes a double click.
       Do([](PictureView&) { ScreenDrag(512, 384, 542, 374, 0); }), Check(record),
       Do([](PictureView&) { ScreenDrag(300, 200, 808, 760, 0); }), Check(record),
       // After each move the hidden cursor goes back to the middle: moves add up.
       Do([](PictureView&) {
         norv::desktop::mouse_move(700, 600);
         norv::desktop::mouse_down(700, 600);
         // From 992 to the stop at 32 - 100 = -68 is 1060 pixels, more than a single move across a
         // 1024 pixel screen can give, and 804 pixels upwards is likewise more than its height.
         // The repeated moves to the same point count because the cursor was put back in between.
         for (int i = 0; i < 3; ++i) norv::desktop::mouse_move(2, 2);
         norv::desktop::mouse_up(2, 2);
       }),
       Check(record)});
  ASSERT_EQ(seen.size(), 3u);
  const LONG x0 = (kW - 100 + 1) / 2, y0 = (kH - 100 + 1) / 2;
  EXPECT_EQ(seen[0].left, x0 + 30);
  EXPECT_EQ(seen[0].top, y0 - 10);
  EXPECT_EQ(seen[1].left, kW - 32);
  EXPECT_EQ(seen[1].top, kH - 32);
  EXPECT_EQ(seen[2].left, 32 - 100);
  EXPECT_EQ(seen[2].top, 32 - 100);
}

TEST_F(PictureViewTest, NextAndPreviousLoadThroughTheCallbacksAndAFailedLoadCloses) {
  // The pictures differ in width by 10 pixels, so the size text alone tells which one is shown.
  const std::vector<std::string> paths = {Picture("p0.bmp", 100, 80, "#FF0000"), Picture("p1.bmp", 110, 80, "#00FF00"),
                                          Picture("p2.bmp", 120, 80, "#0000FF")};
  const PictureViewCallbacks callbacks = Walk(paths);
  std::vector<std::string> sizes;
  auto record = [&](PictureView& view) { sizes.push_back(view.size_text); };
  Run(paths[0], 0,
      {Do([](PictureView&) { norv::desktop::key_press(VK_NEXT); }), Check(record),
       Do([](PictureView&) { norv::desktop::key_press(VK_ADD); }), Check(record),
       Do([](PictureView&) { norv::desktop::key_press(VK_PRIOR); }), Check(record),
       Do([](PictureView&) { norv::desktop::key_press(VK_SUBTRACT); }), Check(record),
       // Past the first picture there is none: the view closes.
       Do([](PictureView&) { norv::desktop::key_press(VK_PRIOR); })},
      &callbacks);
  // From p0 the keys lead to p1, p2, p1 and p0. The plus and minus keys step just as Page Down and
  // Page Up do.
  EXPECT_EQ(sizes, (std::vector<std::string>{"(110,80)", "(120,80)", "(110,80)", "(100,80)"}));
  // Five key steps and four checks. The last key step has no check after it because the view
  // closes itself there.
  EXPECT_EQ(steps_done_, 9u);
  EXPECT_EQ(FindWindowA(kPictureViewClass, nullptr), nullptr);
}

TEST_F(PictureViewTest, WithoutCallbacksNextShowsTheSamePictureAgain) {
  const std::string path = Picture("same.bmp", 90, 70, "#804020");
  // Set from inside the check, so it stays false if one of the two keys closed the view instead of
  // showing the picture again.
  bool open = false;
  Run(path, 0,
      {Do([](PictureView&) {
         norv::desktop::key_press(VK_NEXT);
         norv::desktop::key_press(VK_PRIOR);
       }),
       Check([&](PictureView& view) {
         open = true;
         EXPECT_EQ(std::string(view.path), path);
         EXPECT_EQ(view.size_text, "(90,70)");
       })});
  EXPECT_TRUE(open);
}

TEST_F(PictureViewTest, APictureThatCannotBeLoadedShowsNothing) {
  // The file starts with the BMP signature but has no valid header behind it, so it gets past a
  // look at the first two bytes and must fail in the loading itself.
  norv::test::write_file(drive_ / "broken.bmp", "BM not a picture");
  std::size_t hook_calls = 0;
  // The hook counts idle passes of the message loop. A count of 0 after both calls means that the
  // view returned without waiting for input.
  norv::desktop::set_idle_hook([&](const norv::desktop::IdleLoop&) { ++hook_calls; });
  EXPECT_EQ(RunPictureView("D:\\broken.bmp", 0x88, nullptr), 0x88u);
  // Neither option value has bit 0x04 set, so both are expected back unchanged, even though no
  // view was shown.
  EXPECT_EQ(RunPictureView("D:\\missing.bmp", 0x9B, nullptr), 0x9Bu);
  // The hook refers to a local variable of this test and has to be removed before that goes out of
  // scope.
  norv::desktop::set_idle_hook({});
  EXPECT_EQ(hook_calls, 0u);
  MSG left{};
  EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
}

TEST_F(PictureViewTest, ThePreviewShowsTheNextPictureAndItsClicksStepOrSkip) {
  const std::vector<std::string> paths = {Picture("q0.bmp", 100, 80, "#FF0000"), Picture("q1.bmp", 110, 80, "#00FF00"),
                                          Picture("q2.bmp", 120, 80, "#0000FF"), Picture("q3.bmp", 130, 80, "#FFFF00"),
                                          Picture("q4.bmp", 140, 80, "#FFFFFF")};
  const PictureViewCallbacks callbacks = Walk(paths);
  // Filled in by the first check and read by all later steps, which is why these capture it by
  // reference. The first check has to run before any record or click.
  POINT preview{};
  std::vector<std::string> sizes;
  std::vector<std::uint32_t> previews;
  auto record = [&](PictureView& view) {
    sizes.push_back(view.size_text);
    previews.push_back(ScreenAt(preview.x, preview.y));
  };
  const DWORD out = Run(paths[0], kViewPreview,
                        {Check([&](PictureView& view) {
                           const auto info = Info(view, view.preview_picture);
                           EXPECT_FLOAT_EQ(info.scaleX, 3.0f);
                           // The preview is 64 by 48 at three times its size, 24 pixels in from
                           // the lower right corner: 1024 - 192 - 24 = 808 and 768 - 144 - 24 =
                           // 600.
                           EXPECT_EQ(info.left, kW - 64 * 3 - 24);
                           EXPECT_EQ(info.top, kH - 48 * 3 - 24);
                           preview = {(info.left + info.right) / 2, (info.top + info.bottom) / 2};
                         }),
                         Check(record),
                         // A click on the preview shows the next picture.
                         Do([&](PictureView&) { ScreenClick(preview.x, preview.y); }), Check(record),
                         // A right click skips one: q2 is never shown, the preview moves to q3.
                         Do([&](PictureView&) { ScreenClick(preview.x, preview.y, 1); }), Check(record),
                         // A double click on the preview is two clicks: two pictures on.
                         Do([&](PictureView&) { ScreenDoubleClick(preview.x, preview.y); }), Check(record)},
                        &callbacks);
  EXPECT_EQ(out, kViewPreview);
  ASSERT_EQ(sizes.size(), 4u);
  // The click moves from q0 to q1. The right click leaves q1 on the screen and changes just the
  // preview, hence the same size twice. The double click then shows q3 and at once q4, the last
  // picture.
  EXPECT_EQ(sizes, (std::vector<std::string>{"(100,80)", "(110,80)", "(110,80)", "(140,80)"}));
  EXPECT_TRUE(Near(previews[0], 0x00FF00)) << std::hex << previews[0];
  EXPECT_TRUE(Near(previews[1], 0x0000FF)) << std::hex << previews[1];
  EXPECT_TRUE(Near(previews[2], 0xFFFF00)) << std::hex << previews[2];
  // After the last picture the preview frame stays, without a picture.
  EXPECT_TRUE(Near(previews[3], 0x000000)) << std::hex << previews[3];
}

TEST_F(PictureViewTest, ADoubleClickOnThePictureCloses) {
  const std::string path = Picture("close.bmp", 100, 80, "#FF00FF");
  Run(path, 0x88, {Do([](PictureView&) { ScreenDoubleClick(512, 384); })});
  EXPECT_EQ(steps_done_, 1u);
  EXPECT_EQ(FindWindowA(kPictureViewClass, nullptr), nullptr);
}

TEST_F(PictureViewTest, F3AndF4ActOnReleaseAndSpaceSwitchesThePreview) {
  const std::string path = Picture("keys.bmp", 100, 80, "#FF8000");
  const DWORD out = Run(path, kViewFilter,
                        {Do([](PictureView&) {
                           // Both keys are held down here and released in a later step, with a
                           // check in between. Acting on the press would already show the panel or
                           // the bar in that check.
                           norv::desktop::key_down(VK_F3);
                           norv::desktop::key_down(VK_F4);
                         }),
                         Check([](PictureView& view) {
                           EXPECT_FALSE(view.button_panel_shown);
                           EXPECT_FALSE(view.info_bar_shown);
                         }),
                         Do([](PictureView&) {
                           norv::desktop::key_up(VK_F3);
                           norv::desktop::key_up(VK_F4);
                         }),
                         Check([](PictureView& view) {
                           EXPECT_TRUE(view.button_panel_shown);
                           EXPECT_EQ(Info(view, view.button_panel).flags & WMX_SPRITE_HIDDEN, 0u);
                           EXPECT_EQ(Info(view, view.info_bar).flags & WMX_SPRITE_HIDDEN, 0u);
                           // The panel is back in place: Filter in the on look, the others off.
                           EXPECT_EQ(view.button_rects[kFilterButton].x, 0);
                           EXPECT_EQ(view.button_rects[kPreviewButton].x, 16);
                           const POINT at = ButtonPoint(kPreviewButton);
                           EXPECT_TRUE(Near(ScreenAt(at.x, at.y), 0x400000)) << std::hex << ScreenAt(at.x, at.y);
                         }),
                         Do([](PictureView&) { norv::desktop::key_press(VK_SPACE); }),
                         Check([](PictureView& view) {
                           EXPECT_TRUE(view.preview);
                           EXPECT_EQ(view.button_rects[kPreviewButton].colour, kButtonOnColour);
                           EXPECT_EQ(Info(view, view.preview_frame).flags & WMX_SPRITE_HIDDEN, 0u);
                         })});
  // The panel, the info bar and the preview were all switched on by keys, and the result carries
  // them beside the Filter bit that was passed in.
  EXPECT_EQ(out, kViewInfoBar | kViewButtonPanel | kViewFilter | kViewPreview);
}

TEST_F(PictureViewTest, ButtonsSwitchTheirStates) {
  const std::string path = Picture("buttons.bmp", 100, 80, "#FF8000");
  // Filter and quick view start on and auto zoom starts off, so one click on each tests both
  // directions. The result keeps the panel bit and gains auto zoom, while the other two are gone.
  const DWORD out = Run(path, kViewButtonPanel | kViewFilter | kViewQuickView,
                        {Do([](PictureView&) {
                           for (int button : {kFilterButton, kQuickViewButton, kAutoZoomButton}) {
                             const POINT at = ButtonPoint(button);
                             ScreenClick(at.x, at.y);
                             norv::desktop::mouse_move(at.x + 20, 700);
                           }
                         }),
                         Check([](PictureView& view) {
                           EXPECT_EQ(view.button_rects[kFilterButton].colour, kButtonOffColour);
                           EXPECT_EQ(view.button_rects[kAutoZoomButton].colour, kButtonOnColour);
                           EXPECT_EQ(view.button_rects[kAutoZoomButton].x, 0);
                         })});
  EXPECT_EQ(out, kViewButtonPanel | kViewAutoZoom);
}

TEST_F(PictureViewTest, TheCursorHidesAfterFiveIdleTicks) {
  const std::string path = Picture("cursor.bmp", 100, 80, "#FF8000");
  Run(path, 0,
      {Check([](PictureView& view) { EXPECT_EQ(view.cursor_count, -1); }),
       Do([](PictureView&) { norv::desktop::mouse_move(300, 300); }),
       Check([](PictureView& view) {
         EXPECT_EQ(view.cursor_count, 0);
         EXPECT_TRUE(view.mouse_active);
       }),
       Until([](PictureView& view) { return !view.mouse_active; }),
       Check([](PictureView& view) {
         EXPECT_EQ(view.cursor_count, -1);
         // The ticks have stopped at exactly 5, the count at which the cursor was hidden.
         EXPECT_EQ(view.idle_ticks, 5);
       })});
  EXPECT_EQ(steps_done_, 5u);
}

TEST_F(PictureViewTest, TheSlideShowBlocksStepsAndLoadsEveryFourSeconds) {
  const std::vector<std::string> paths = {Picture("s0.bmp", 100, 80, "#FF0000"), Picture("s1.bmp", 110, 80, "#00FF00"),
                                          Picture("s2.bmp", 120, 80, "#0000FF"), Picture("s3.bmp", 130, 80, "#FFFF00")};
  const PictureViewCallbacks callbacks = Walk(paths);
  DWORD started = 0;
  std::vector<DWORD> shown_at;
  Run(paths[0], kViewStream | kViewPreview,
      {Do([&](PictureView& view) {
         // The times below are measured from this first step, when the view is already open.
         started = GetTickCount();
         const auto info = Info(view, view.preview_picture);
         // Next, previous and the preview do nothing while the slide show runs.
         norv::desktop::key_press(VK_NEXT);
         norv::desktop::key_press(VK_PRIOR);
         // The same clicks on the preview step or skip a picture when no slide show runs, so they
         // must reach the preview here for the test to mean anything.
         ScreenClick((info.left + info.right) / 2, (info.top + info.bottom) / 2);
         ScreenClick((info.left + info.right) / 2, (info.top + info.bottom) / 2 + 2, 1);
       }),
       Check([&](PictureView& view) {
         EXPECT_EQ(view.size_text, "(100,80)");
         EXPECT_EQ(nexts_, 0);
       }),
       Until([&](PictureView& view) { return view.size_text == "(110,80)"; }),
       Check([&](PictureView&) { shown_at.push_back(GetTickCount() - started); }),
       Until([&](PictureView& view) { return view.size_text == "(120,80)"; }),
       Check([&](PictureView&) { shown_at.push_back(GetTickCount() - started); })},
      &callbacks);
  EXPECT_EQ(steps_done_, 6u);
  ASSERT_EQ(shown_at.size(), 2u);
  // The lower bounds catch a picture that comes too early, for instance through one of the blocked
  // keys. The upper bounds leave a slow machine almost a whole interval of four seconds.
  EXPECT_GE(shown_at[0], 4000u);
  EXPECT_LT(shown_at[0], 8000u);
  EXPECT_GE(shown_at[1], 8000u);
  EXPECT_LT(shown_at[1], 12000u);
}

// Printing goes to a PDF; its one page holds the picture as large as fits, centred.
TEST_F(PictureViewTest, PrintsThePictureFittedOnOnePage) {
  for (const char* tool : {"pdfinfo", "pdftoppm", "compare"})
    if (!norv::test::have_tool(tool)) GTEST_SKIP() << tool << " is not installed";
  const fs::path source = drive_ / "print.bmp";
  // The gradient runs from top to bottom at 160 by 120, and the rotation turns it into an upright
  // picture of 120 by 160 running sideways. A print mirrored left to right or stretched to the
  // wrong shape would not match it.
  ASSERT_EQ(norv::test::run_tool({"convert", "-size", "160x120", "gradient:#F02000-#0040E0", "-rotate", "90",
                                  "BMP3:" + source.string()}),
            0);
  const fs::path pdf = drive_ / "print.pdf";
  // Set before the view opens, because the click on the print button sends the output to this
  // file.
  setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1);
  bool printed_look = false;
  Run("D:\\print.bmp", kViewButtonPanel,
      {Do([](PictureView&) {
         const POINT at = ButtonPoint(kPrintButton);
         ScreenClick(at.x, at.y);
       }),
       Check([&](PictureView& view) {
         // Read after the printing is done: the button must be back to its normal text and its off
         // look.
         printed_look = std::string(view.button_texts[kPrintButton].text) == "Print" &&
                        view.button_rects[kPrintButton].colour == kButtonOffColour;
       })});
  EXPECT_TRUE(printed_look);
  std::string info;
  ASSERT_EQ(norv::test::run_tool({"pdfinfo", pdf.string()}, &info), 0);
  EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;

  // Where the rows went: the printer's printable area, as the view saw it.
  PRINTDLGA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.Flags = PD_RETURNDC;
  // This dialog is used just to ask for the page's measures. It gets a file of its own so that the
  // PDF being tested is not overwritten.
  setenv("NORV_PRINTER", ("pdf:" + (drive_ / "unused.pdf").string()).c_str(), 1);
  ASSERT_TRUE(PrintDlgA(&dialog));
  const int across = GetDeviceCaps(dialog.hDC, HORZRES), down = GetDeviceCaps(dialog.hDC, VERTRES);
  // HORZRES and VERTRES measure the printable area, while the page is rendered later with its
  // margins. These offsets move the expected position from the one to the other.
  const int left = GetDeviceCaps(dialog.hDC, PHYSICALOFFSETX), top = GetDeviceCaps(dialog.hDC, PHYSICALOFFSETY);
  const int dpi = GetDeviceCaps(dialog.hDC, LOGPIXELSX);
  DeleteDC(dialog.hDC);
  // PrintDlgA allocates this block and leaves it to the caller to free.
  if (dialog.hDevNames != nullptr) GlobalFree(dialog.hDevNames);
  unsetenv("NORV_PRINTER");
  // Printing uses the full 120 by 160 pixels, not one less as on the screen. With a printable area
  // of 2400 by 3000 the scale is the smaller of 20 and 18.75, giving 2250 by 3000, with 75 pixels
  // free on the left and none at the top.
  const float scale = std::min(float(across) / 120.0f, float(down) / 160.0f);
  const int width = int(120 * scale), height = int(160 * scale);
  const int x = left + (across - width) / 2, y = top + int(float(down - height) * 0.5f);

  const fs::path page = drive_ / "page";
  // Rendering at the printer's own resolution makes one device pixel one image pixel, so the
  // position worked out above can be used as it is. With -singlefile no page number is added and
  // the output is page.png.
  ASSERT_EQ(norv::test::run_tool({"pdftoppm", "-r", std::to_string(dpi), "-png", "-singlefile", pdf.string(),
                                  page.string()}),
            0);
  const fs::path printed = drive_ / "printed.png", expected = drive_ / "expected.png";
  // A few pixels in from each edge, where the page's own rounding no longer counts.
  const std::string crop = std::to_string(width - 8) + "x" + std::to_string(height - 8) + "+" +
                           std::to_string(x + 4) + "+" + std::to_string(y + 4);
  ASSERT_EQ(norv::test::run_tool({"convert", page.string() + ".png", "-crop", crop, "+repage", printed.string()}), 0);
  // The expected image is the source scaled to the same size, where the exclamation mark makes
  // ImageMagick keep exactly these numbers, and cut by the same 4 pixels. +repage drops the crop's
  // offset so that both images compare from their corners.
  ASSERT_EQ(norv::test::run_tool({"convert", source.string(), "-resize",
                                  std::to_string(width) + "x" + std::to_string(height) + "!", "-crop",
                                  std::to_string(width - 8) + "x" + std::to_string(height - 8) + "+4+4", "+repage",
                                  expected.string()}),
            0);
  std::string psnr;
  // compare writes its figure to the error stream, hence the shell with its redirection. Its exit
  // status is not checked because it is nonzero for images that merely differ.
  norv::test::run_tool({"sh", "-c", "compare -metric PSNR '" + printed.string() + "' '" + expected.string() +
                                        "' null: 2>&1"},
                       &psnr);
  // atof reads the leading number. Identical images give inf, which passes, and an error message
  // that does not start with a number gives 0, which fails and is printed.
  EXPECT_GT(std::atof(psnr.c_str()), 30.0) << psnr;
}

}  // namespace
}  // namespace imageroamer::test
