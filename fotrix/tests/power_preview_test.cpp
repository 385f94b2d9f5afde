// The power preview over a recording device: the crop handles' drag rules and the markers'
// clamps as tables, crop margins both ways, the zoom crop, progressive reprocessing that a
// slider change extends without a second loop, the quit message, the device class, and what
// the window paints.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialogs/power_preview.h"
#include "power_preview_support.h"
#include "norv/desktop_test.h"
#include "win/gdi.h"
#include "win/memory.h"
#include "win/user.h"

namespace fotrix {
namespace {

using test::kRawBlock;
using test::Owner;
using test::RecordingDevice;

// RECT has no equality operator, so the edges are compared one by one.
bool Same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Show(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom);
}

// Each drag moves one edge or corner and then rebuilds the other dimension in the reference's 4:3
// shape. A corner keeps the opposite corner fixed; an edge handle keeps the opposite edge and
// grows or shrinks evenly about the crop's centre on the other axis.
TEST(CropHandles, DragsKeepTheReferenceShapeWithinTheirLimits) {
  const SIZE reference{160, 120};
  // An 80 x 60 crop centred at (80, 60), already in the shape of the reference, so a handle that
  // has not moved gives the same rectangle back.
  const RECT crop{40, 30, 120, 90};
  // `moved` is the handle's window rectangle moved by the pointer: only the edges that the
  // handle stands for count.
  const struct {
    const char* name;
    int id;
    RECT moved;
    // Zoom mode lifts the limits. Moving the top-left corner to x = -20 makes the crop 140 wide
    // and 105 high, so its top is 90 - 105 = -15; without zoom the left stops at 0, the size at
    // 120 x 90 and the top at 0.
    bool zoom;
    // Fractions are rounded. For the left edge at 20 the width is 100 and the height 75, so the
    // top of 22.5 becomes 23 and the bottom 98. For the bottom-left handle at (60, 110) the height
    // of 80 asks for a width of 106.67, which puts the left edge at 13.
    RECT result;
  } cases[] = {
      {"top-left beyond the left edge stops at 0", kHandleTopLeft, {-20, 10, -12, 18}, false, {0, 0, 120, 90}},
      {"top-left in zoom mode is not limited", kHandleTopLeft, {-20, 10, -12, 18}, true, {-20, -15, 120, 90}},
      {"top-right beyond the reference width", kHandleTopRight, {192, 30, 200, 38}, false, {40, 0, 160, 90}},
      {"top-right upwards follows the height", kHandleTopRight, {112, 0, 120, 8}, false, {40, 0, 160, 90}},
      {"bottom-left where it is", kHandleBottomLeft, {40, 82, 48, 90}, false, {40, 30, 120, 90}},
      {"bottom-left down and in follows the height", kHandleBottomLeft, {60, 102, 68, 110}, false, {13, 30, 120, 110}},
      {"bottom-right compares plain distances", kHandleBottomRight, {132, 92, 140, 100}, false, {40, 30, 140, 105}},
      {"bottom-right down further than across", kHandleBottomRight, {112, 110, 120, 118}, false, {40, 30, 157, 118}},
      {"left edge", kHandleLeft, {20, 56, 28, 64}, false, {20, 23, 120, 98}},
      {"top edge", kHandleTop, {76, 10, 84, 18}, false, {27, 10, 134, 90}},
      {"bottom edge beyond the reference height", kHandleBottom, {76, 192, 84, 200}, false, {20, 30, 140, 120}},
      {"right edge past the left edge stops 8 after it", kHandleRight, {2, 56, 10, 64}, false, {40, 57, 48, 63}},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(Same(DragCropHandle(c.id, crop, c.moved, reference, c.zoom), c.result))
        << c.name << ": " << Show(DragCropHandle(c.id, crop, c.moved, reference, c.zoom));
}

// Each axis is limited by itself, x to 4..204 and y to 4..152 with both ends allowed: (100, 200)
// keeps its x and becomes (100, 152).
TEST(RotationMarkers, PointsStayOnTheirTrack) {
  const struct {
    POINT in, out;
  } cases[] = {{{300, 82}, {204, 82}}, {{0, 0}, {4, 4}}, {{100, 200}, {100, 152}}, {{4, 152}, {4, 152}},
               {{204, 4}, {204, 4}},   {{205, 3}, {204, 4}}};
  for (const auto& c : cases) {
    const POINT kept = ClampMarkerPoint(c.in);
    EXPECT_EQ(kept.x, c.out.x) << c.in.x << "," << c.in.y;
    EXPECT_EQ(kept.y, c.out.y) << c.in.x << "," << c.in.y;
  }
}


// A visible 160 x 120 preview in a 400 x 300 parent, fed by a recording device. The preview is
// declared last and so is destroyed before the device, owner and parent it refers to.
class PowerPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    parent_.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 400, 300}, nullptr, 0);
    preview_ = std::make_unique<CPowerPreviewWnd>(parent_.m_hWnd, RECT{10, 20, 170, 140}, 1, &owner_,
                                                  [this](REFCLSID device_class, IFotrixProcess** device) {
                                                    // The class is copied for a later check, and the
                                                    // reference added next is the one the window has to
                                                    // release.
                                                    asked_for_ = device_class;
                                                    device_.AddRef();
                                                    *device = &device_;
                                                    return S_OK;
                                                  });
    preview_->ShowWindow(SW_SHOW);
  }
  // The preview goes first, because its destruction is what returns the device reference and the
  // picture buffer that the two checks count.
  void TearDown() override {
    preview_.reset();
    parent_.DestroyWindow();
    EXPECT_EQ(device_.references, 1) << "the window let its device go";
    EXPECT_EQ(device_.buffers, 0) << "and freed its picture through it";
  }
  // The preview's pixel (x, y) as the screen shows it.
  std::uint32_t Pixel(int x, int y) {
    // Pending paints are carried out before the screen is read; otherwise the capture could show
    // the previous picture.
    norv::desktop::run_until_idle();
    const auto picture = norv::desktop::capture_window(parent_.m_hWnd);
    RECT at{};
    preview_->GetWindowRect(&at);
    RECT parent{};
    parent_.GetWindowRect(&parent);
    // The capture covers the whole parent, so the preview's offset in it is added: its pixel (0,
    // 0) is at (10, 20) after SetUp.
    return picture.at(at.left - parent.left + x, at.top - parent.top + y);
  }

  CWnd parent_;
  RecordingDevice device_;
  Owner owner_;
  CLSID asked_for_{};
  std::unique_ptr<CPowerPreviewWnd> preview_;
};

// SetUp has already built the window, so the calls examined here are those made while it was
// created and shown. The size 160x120 comes from the rectangle 10,20,170,140.
TEST_F(PowerPreview, MakesItsDeviceWithTheFastFilterAtItsOwnSize) {
  EXPECT_TRUE(asked_for_ == CLSID_FotrixDevicePAL);
  ASSERT_GE(device_.calls.size(), 2u);
  EXPECT_EQ(device_.calls[0], "SetProcessFilter 1");
  EXPECT_EQ(device_.calls[1], "SetFinalSize 160x120");
  EXPECT_EQ(device_.buffers, 1);
  EXPECT_TRUE(Same(RECT{0, 0, 160, 120}, RECT{0, 0, preview_->image_size().cx, preview_->image_size().cy}));
  // The canvas before an output size is given; ZoomShowsThePartOfTheCanvasInView finds 320 x 240
  // after a size of 0 x 0.
  EXPECT_EQ(preview_->canvas().cx, 640);
  const RotationMarkerPoints& points = SharedRotationMarkers();
  EXPECT_EQ(points.x1, 4);
  EXPECT_EQ(points.y1, 82);
  EXPECT_EQ(points.x2, 204);
  EXPECT_EQ(points.y2, 82);
  RECT marker{};
  GetWindowRect(preview_->Child(kSecondMarker), &marker);
  RECT window{};
  preview_->GetWindowRect(&window);
  // A marker's window starts 4 pixels left of and above its point, so the point (204, 82) puts it
  // at (200, 78).
  EXPECT_EQ(marker.left - window.left, 200);
  EXPECT_EQ(marker.top - window.top, 78);
}

// Formats 0 and 1 each ask the factory for one class; for format 2 the factory is not called at
// all. The factory fails on purpose and leaves the out pointer alone, so the window has to cope
// without a device.
TEST(PowerPreviewDevice, TheVideoFormatChoosesTheDeviceClass) {
  const struct {
    int format;
    const CLSID* device_class;
  } cases[] = {{0, &CLSID_FotrixDeviceNTSC}, {1, &CLSID_FotrixDevicePAL}, {2, nullptr}};
  CWnd parent;
  parent.CreateEx(0, nullptr, "", WS_POPUP, RECT{0, 0, 200, 200}, nullptr, 0);
  for (const auto& c : cases) {
    std::vector<CLSID> asked;
    Owner owner;
    CPowerPreviewWnd preview(parent.m_hWnd, RECT{0, 0, 80, 60}, c.format, &owner, [&](REFCLSID device_class, IFotrixProcess**) {
      asked.push_back(device_class);
      return REGDB_E_CLASSNOTREG;
    });
    // Counted before TakeRawData, whose new attempt would add to the list.
    ASSERT_EQ(asked.size(), c.device_class != nullptr ? 1u : 0u) << c.format;
    if (c.device_class != nullptr) {
      EXPECT_TRUE(asked[0] == *c.device_class) << c.format;
    }
    // Without a device the window stays inert: taking raw data tries once more and nothing else.
    preview.TakeRawData(kRawBlock);
    preview.SetGamma(5);
    EXPECT_EQ(preview.device(), nullptr);
  }
  parent.DestroyWindow();
}

// Margins are distances from the four frame edges in the device's 914 x 280 units, while the crop
// is a rectangle in pixels. On the window, 91 gives a left of 16 and 183 gives a right of 160 - 32
// = 128. Going back, 16 pixels are 91.4 units and round to 91, so these values survive the round
// trip.
TEST_F(PowerPreview, CropMarginsGoBothWays) {
  const struct {
    const char* name;
    bool zoom;
    RECT margins;
    RECT crop;
  } cases[] = {{"window", false, {91, 28, 183, 56}, {16, 12, 128, 96}},
               {"none", false, {0, 0, 0, 0}, {0, 0, 160, 120}},
               {"zoom canvas", true, {91, 28, 183, 56}, {32, 24, 256, 192}}};
  preview_->SetOutputSize(SIZE{0, 0});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The mode comes before the margins, since it chooses what they are laid over: the 160 x 120
    // window or the 320 x 240 canvas, where the same margins give a crop twice as large.
    preview_->SetZoomMode(c.zoom);
    preview_->SetCropMargins(c.margins);
    EXPECT_TRUE(Same(preview_->crop(), c.crop)) << Show(preview_->crop());
    RECT back{};
    preview_->GetCropMargins(back);
    EXPECT_TRUE(Same(back, c.margins)) << Show(back);
  }
}

TEST_F(PowerPreview, ZoomShowsThePartOfTheCanvasInView) {
  preview_->SetOutputSize(SIZE{0, 0});
  EXPECT_EQ(preview_->canvas().cx, 320);
  EXPECT_EQ(preview_->canvas().cy, 240);
  // Emptied so that the last call seen next is one that entering zoom mode caused.
  device_.calls.clear();
  preview_->SetZoomMode(TRUE);
  ASSERT_FALSE(device_.calls.empty());
  // SetCrop takes margins, not a size. The 160 x 120 window shows half the canvas each way, so 457
  // of 914 and 140 of 280 are cut off at the right and bottom.
  EXPECT_EQ(device_.calls.back(), "SetCrop 0 0 457 140") << "the top-left quarter of the frame";
  // Dragging the picture in zoom mode scrolls the other way, limited to the canvas.
  RECT window{};
  preview_->GetWindowRect(&window);
  // The pointer goes 80 left and 40 up, so the view moves 80 right and 40 down. That is within the
  // 160 and 120 by which the canvas exceeds the window.
  norv::desktop::mouse_down(window.left + 100, window.top + 100);
  norv::desktop::mouse_move(window.left + 20, window.top + 60);
  norv::desktop::mouse_up(window.left + 20, window.top + 60);
  norv::desktop::run_until_idle();
  EXPECT_EQ(preview_->scroll().x, 80);
  EXPECT_EQ(preview_->scroll().y, 40);
  // Left is 80 / 320 of 914, 228.5 rounded to 229, and top is 40 / 240 of 280, rounded to 47. With
  // 457 x 140 in view, 914 - 229 - 457 = 228 and 280 - 47 - 140 = 93 remain.
  EXPECT_EQ(device_.calls.back(), "SetCrop 229 47 228 93");
  device_.calls.clear();
  preview_->SetZoomMode(FALSE);
  // Zero margins give the device its whole frame back.
  EXPECT_EQ(device_.calls.back(), "SetCrop 0 0 0 0");
}

// A pass pumps messages between lines, so a slider can call back into the preview while an earlier
// setter is still running. The inner call must only move the end of the running pass, which the
// recorded line order shows.
TEST_F(PowerPreview, ASliderChangeDuringAPassExtendsItWithoutASecondLoop) {
  preview_->TakeRawData(kRawBlock);
  preview_->SetGamma(10);
  // The setter returns after the pass has finished, so the lines can be counted at once.
  ASSERT_EQ(device_.lines.size(), 120u) << "one full pass";
  for (int i = 0; i < 120; ++i) ASSERT_EQ(device_.lines[std::size_t(i)], i);
  EXPECT_FALSE(preview_->running());

  // The next pass: after line 10 a slider moves (a message the pass's pump dispatches).
  device_.lines.clear();
  CWnd slider;
  // Stands in for a slider: its WM_APP handler calls SetGamma from inside the outer SetGamma's
  // message pump.
  struct Mover final : CWnd {
    CPowerPreviewWnd* preview = nullptr;
    int moved = 0;
    LRESULT WindowProc(UINT msg, WPARAM wparam, LPARAM lparam) override {
      if (msg == WM_APP) {
        ++moved;
        preview->SetGamma(20);
        return 0;
      }
      return CWnd::WindowProc(msg, wparam, lparam);
    }
  } mover;
  mover.preview = preview_.get();
  mover.CreateEx(0, nullptr, "", WS_POPUP, RECT{0, 0, 1, 1}, nullptr, 0);
  device_.after_line = [&](int line) {
    if (line == 10 && device_.lines.size() == 11) mover.PostMessage(WM_APP);
  };
  preview_->SetGamma(15);
  EXPECT_EQ(mover.moved, 1);
  // Lines 0-119, then on round to line 10: one loop, not a pass started inside another.
  ASSERT_EQ(device_.lines.size(), 131u);
  for (std::size_t i = 0; i < device_.lines.size(); ++i) ASSERT_EQ(device_.lines[i], int(i % 120)) << i;
  EXPECT_EQ(device_.values[7], 20);
  // The hook refers to `mover`, so it is removed before that window goes away.
  device_.after_line = {};
  mover.DestroyWindow();
}

// The pump inside a pass may be the one that takes WM_QUIT off the queue. It has to stop the pass
// and post the message again, or the application's own loop would not learn that it should end.
TEST_F(PowerPreview, AQuitMessageEndsThePassAndIsPostedAgain) {
  preview_->TakeRawData(kRawBlock);
  device_.after_line = [](int line) {
    if (line == 5) PostQuitMessage(7);
  };
  preview_->SetSaturation(3);
  device_.after_line = {};
  EXPECT_EQ(device_.lines.size(), 6u);
  EXPECT_FALSE(preview_->running());
  MSG message{};
  // The filter admits WM_QUIT alone, and its wParam must still be the exit code 7. Removing it
  // also keeps it from ending the message loops of later tests.
  ASSERT_TRUE(PeekMessageA(&message, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(message.wParam, 7u);
}

// Setting a value and reprocessing are separate steps: without raw data the device gets the value,
// but no line is asked for.
TEST_F(PowerPreview, WithoutRawDataRefreshesDoNothing) {
  preview_->SetContrast(4);
  EXPECT_TRUE(device_.lines.empty());
  EXPECT_EQ(device_.values[6], 4) << "the value still reaches the device";
  device_.calls.clear();
  preview_->SetContrast(4);
  EXPECT_TRUE(device_.calls.empty()) << "an unchanged value is not set again";
}

TEST_F(PowerPreview, PaintsThePictureOneToOneAndBlackWithoutRawData) {
  preview_->TakeRawData(kRawBlock);
  preview_->ProcessAll();
  const struct {
    int x, y;
  } points[] = {{0, 0}, {159, 0}, {80, 50}, {0, 119}, {159, 119}};
  for (const auto& p : points) {
    // The device's line number is the window row counted from the top. Row 119 has blue 119, green
    // 238 and red 357 - 256 = 101; row 50 is 0x966432.
    const std::uint32_t rgb = (std::uint32_t(BYTE(3 * p.y)) << 16) | (std::uint32_t(BYTE(2 * p.y)) << 8) | BYTE(p.y);
    EXPECT_EQ(Pixel(p.x, p.y), rgb) << p.x << "," << p.y;
  }
  // The crop frame is drawn dotted over the crop rectangle in crop mode.
  preview_->SetCropMargins(RECT{91, 28, 183, 56});
  preview_->SetCropMode(TRUE);
  int frame = 0;
  // Walks the crop's top edge, 112 pixels from x = 16 on row 12. The picture itself is 0x24180C
  // there, so a pixel that shows through between the dots is not counted.
  for (int x = 16; x < 128; ++x) frame += Pixel(x, 12) == 0x060000u;
  EXPECT_GT(frame, 20);
  EXPECT_LT(frame, 112) << "dotted";
  EXPECT_TRUE(IsWindowVisible(preview_->Child(kHandleTopLeft)));
  preview_->SetCropMode(FALSE);
  EXPECT_FALSE(IsWindowVisible(preview_->Child(kHandleTopLeft)));

  // Dropping the raw data has to blank the window even though a finished picture was on show
  // before.
  preview_->TakeRawData(nullptr);
  preview_->Invalidate();
  for (const auto& p : points) EXPECT_EQ(Pixel(p.x, p.y), 0u) << p.x << "," << p.y;
}

// The file name comes from the owner, and the save goes through the device. With null data the
// single recorded call shows that nothing is written to the pad.
TEST_F(PowerPreview, TakingRawDataSavesItIntoTheOpenPad) {
  owner_.pad_file = "C:\\pad\\S0001.raw";
  preview_->TakeRawData(kRawBlock);
  EXPECT_NE(std::find(device_.calls.begin(), device_.calls.end(), "SaveRawFile C:\\pad\\S0001.raw"), device_.calls.end());
  device_.calls.clear();
  preview_->TakeRawData(nullptr);
  EXPECT_EQ(device_.calls, std::vector<std::string>{"SetRawData null"});
}

TEST_F(PowerPreview, TheTopLeftHandleDraggedPastTheEdgeStopsThere) {
  // On the 160 x 120 window 228 units are 40 pixels and 70 units are 30, so the crop starts as
  // 40,30,120,90.
  preview_->SetCropMargins(RECT{228, 70, 228, 70});  // a centred half
  preview_->SetCropMode(TRUE);
  // Lets the handles be placed and shown before their position is read.
  norv::desktop::run_until_idle();
  const RECT before = preview_->crop();
  RECT handle{};
  GetWindowRect(preview_->Child(kHandleTopLeft), &handle);
  norv::desktop::mouse_down(handle.left + 4, handle.top + 4);
  // The handle was gripped 4 pixels inside its corner, so it moves 84 left and 14 up. The left
  // edge would reach -44 and stops at 0; the width of 120 then gives a height of 90 and a top of
  // 0.
  norv::desktop::mouse_move(handle.left - 80, handle.top - 10);
  norv::desktop::mouse_up(handle.left - 80, handle.top - 10);
  norv::desktop::run_until_idle();
  const RECT after = preview_->crop();
  EXPECT_EQ(after.left, 0) << Show(before) << " -> " << Show(after);
  EXPECT_EQ(after.right, before.right);
  EXPECT_EQ(after.bottom, before.bottom);
  // Multiplied out rather than divided, so no rounding hides a wrong shape: 120 * 3 = 90 * 4.
  EXPECT_EQ((after.right - after.left) * 3, (after.bottom - after.top) * 4) << "the window's shape";
  EXPECT_TRUE(IsWindowVisible(preview_->Child(kHandleTopLeft))) << "shown again after the drag";
  RECT placed{};
  GetWindowRect(preview_->Child(kHandleTopLeft), &placed);
  RECT window{};
  preview_->GetWindowRect(&window);
  // This handle's own top-left corner lies on the crop's corner, unlike a marker, which is centred
  // on its point.
  EXPECT_EQ(placed.left - window.left, after.left);
  EXPECT_EQ(placed.top - window.top, after.top);
}

TEST_F(PowerPreview, MarkersStayOnTheirTrackAndSetTheRotation) {
  // The adjust page's preview is 208 x 156: both markers lie on it.
  preview_->MoveWindow(RECT{10, 20, 218, 176});
  EXPECT_EQ(preview_->image_size().cx, 208);
  owner_.rotate_mode = 4;
  // The paint is what shows or hides the markers by the owner's rotate mode, so it must run before
  // a marker can be dragged.
  preview_->Invalidate();
  norv::desktop::run_until_idle();
  ASSERT_TRUE(IsWindowVisible(preview_->Child(kSecondMarker)));
  RECT marker{};
  GetWindowRect(preview_->Child(kSecondMarker), &marker);
  norv::desktop::mouse_down(marker.left + 4, marker.top + 4);
  // The pointer moves 100 right and 24 up from its grip. x is already at its limit of 204 and
  // stays there, while y goes from 82 to 58.
  norv::desktop::mouse_move(marker.left + 104, marker.top - 20);
  norv::desktop::mouse_up(marker.left + 104, marker.top - 20);
  norv::desktop::run_until_idle();
  const RotationMarkerPoints& points = SharedRotationMarkers();
  EXPECT_EQ(points.x2, 204);
  EXPECT_EQ(points.y2, 58) << "moved 24 up with the pointer";
  ASSERT_FALSE(owner_.rotations.empty());
  // The rotation is the second point less the first: a run of 204 - 4 = 200 and a rise of 58 - 82
  // = -24, negative because y grows downwards.
  EXPECT_EQ(owner_.rotations.back().x, 204 - points.x1) << "RotateRun";
  EXPECT_EQ(owner_.rotations.back().y, 58 - points.y1) << "RotateRise";
  GetWindowRect(preview_->Child(kSecondMarker), &marker);
  RECT window{};
  preview_->GetWindowRect(&window);
  EXPECT_EQ(marker.left - window.left, 200);
  EXPECT_EQ(marker.top - window.top, 54);

  // Outside the custom rotation the next paint hides the markers, whatever was asked.
  owner_.rotate_mode = 1;
  preview_->ShowRotationMarkers(TRUE);
  preview_->Invalidate();
  norv::desktop::run_until_idle();
  EXPECT_FALSE(IsWindowVisible(preview_->Child(kFirstMarker)));
  EXPECT_FALSE(IsWindowVisible(preview_->Child(kSecondMarker)));
  // The marker points are shared between previews and outlive this window. Left at y = 58 they
  // would upset a later test that expects 82.
  preview_->ResetRotationMarkers();
}

}  // namespace
}  // namespace fotrix
