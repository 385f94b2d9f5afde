// The capture control's dispatch interface hosted in a site without a device (no video format
// can be bound: the machine names none and no NTSC device exists): each setter's range, the
// rules between properties, the errors raised and the events fired.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "control_host.h"
#include "fotrix/fotrix_errors.h"
#include "olecontrol/dispatch_error.h"

namespace fotrix::test {
namespace {

// Drives the control purely through its automation interface and checks what a container can see:
// values read back, error codes, fired events, message boxes and drawn pixels. Most tests walk a
// table of cases on a single control, so a row starts from the state the previous one left and
// rows cannot be reordered freely. Many refused writes still return success, which is why tests
// read the property back instead of trusting the result. Drawing is checked on a `Canvas`, whose
// pixels can be read directly.
class ControlDispatch : public ControlHost {};

struct RangeCase {
  const char* property;
  LONG value;
  // Whether the property must read back as `value`; otherwise it must keep what it held before.
  bool taken;
};

TEST_F(ControlDispatch, SettersTakeValuesInTheirRangesAndKeepTheirValueOtherwise) {
  Create();
  // Some limits differ between related properties: 200 is taken for `RotateRun` and refused for
  // `RotateRise`. Rows also build on each other: `ImageBitDepth` takes 16, so the refused 12 must
  // read back as 16, and then 4 is taken.
  const std::vector<RangeCase> cases = {
      {"Tint", -50, true},          {"Tint", -51, false},          {"Saturation", 50, true},
      {"Saturation", 51, false},    {"Brightness", -50, true},     {"Contrast", 51, false},
      {"Gamma", 50, true},          {"Sharpness", -51, false},     {"Red", 50, true},
      {"Green", -51, false},        {"Blue", -50, true},           {"SnapMode", 3, true},
      {"SnapMode", 4, false},       {"SnapMode", -1, false},       {"Termination", 2, true},
      {"Termination", 3, false},    {"ImageBitDepth", 16, true},   {"ImageBitDepth", 12, false},
      {"ImageBitDepth", 4, true},   {"PreviewType", 0, true},      {"PreviewType", 2, false},
      {"ProcessFilter", 2, true},   {"ProcessFilter", 3, false},   {"RotateMode", 4, true},
      {"RotateMode", 5, false},     {"RotateRun", 200, true},      {"RotateRise", 200, false},
      {"RotateRise", -156, true},   {"RotateRun", -209, false},    {"AutoSnapTime", 5, true},
      {"AutoSnapTime", -1, false},  {"DelaySnapTime", 0, true},    {"DelaySnapTime", -5, false},
      {"PreviewTimeOut", 30, true}, {"PreviewTimeOut", -1, false}, {"ImageWidth", 0, false},
      {"ImageHeight", -4, false},   {"LPTPort", 0, true},          {"LPTPort", 3, true},
  };
  for (const RangeCase& c : cases) {
    const LONG before = site_.get(c.property).as_long();
    // The result is `S_OK` for refused values as well; only reading back tells the two apart.
    EXPECT_EQ(site_.put(c.property, c.value), S_OK) << c.property;
    EXPECT_EQ(site_.get(c.property).as_long(), c.taken ? c.value : before) << c.property << " = " << c.value;
  }
  // Refused values are dropped silently, without an error event.
  EXPECT_TRUE(site_.events().ids().empty());
}

TEST_F(ControlDispatch, WidthAndHeightKeepTheFourToThreeRatioOnlyWhenAspectCorrectionIsOn) {
  Create();
  struct Case {
    bool aspect;
    const char* set;
    SHORT value;
    SHORT width, height;
  };
  // The state carries over. With the correction on, width 800 gives 800 * 3 / 4 = 600, and height
  // 240 gives 240 * 4 / 3 = 320. With it off, width 1000 leaves the 240 from the row before, and
  // height 700 leaves the 1000.
  const Case cases[] = {
      {true, "ImageWidth", 800, 800, 600},
      {true, "ImageHeight", 240, 320, 240},
      {false, "ImageWidth", 1000, 1000, 240},
      {false, "ImageHeight", 700, 1000, 700},
  };
  for (const Case& c : cases) {
    site_.put("ImageAspectCorrect", c.aspect);
    site_.put(c.set, c.value);
    EXPECT_EQ(site_.get("ImageWidth").as_long(), c.width) << c.set << " " << c.value;
    EXPECT_EQ(site_.get("ImageHeight").as_long(), c.height) << c.set << " " << c.value;
  }
}

TEST_F(ControlDispatch, TheFinalSizeFollowsTheRotationUnderBothOfItsNames) {
  Create();
  // The height follows to 600, as the aspect correction is on in a new control.
  site_.put("ImageWidth", SHORT(800));
  struct Case {
    SHORT mode;
    LONG width, height;
  };
  // Modes 1 and 3 swap width and height, 0 and 2 do not. The stored 800 is set once, so a swap
  // must not change it for the next row.
  for (const Case& c : {Case{0, 800, 600}, Case{1, 600, 800}, Case{2, 800, 600}, Case{3, 600, 800}}) {
    site_.put("RotateMode", c.mode);
    EXPECT_EQ(site_.call("GetFinalImageWidth").as_long(), c.width) << c.mode;
    EXPECT_EQ(site_.call("FinalImageWidth").as_long(), c.width) << c.mode;
    EXPECT_EQ(site_.call("GetFinalImageHeight").as_long(), c.height) << c.mode;
    EXPECT_EQ(site_.call("FinalImageHeight").as_long(), c.height) << c.mode;
  }
}

TEST_F(ControlDispatch, AutomaticSnapModeNeedsTheControlsWindowForAnythingButThePlainSnap) {
  Create();
  struct Case {
    bool activated;
    SHORT mode;
    bool taken;
  };
  // The rows without a window come first, because activation is not undone within the loop. Mode 3
  // is refused before activation and taken after it, while 5 is out of range even with a window.
  const Case cases[] = {{false, 3, false}, {false, 0, true}, {true, 3, true}, {true, 4, true}, {true, 5, false}};
  for (const Case& c : cases) {
    if (c.activated) {
      ASSERT_EQ(site_.activate(), S_OK);
    }
    // Cleared after activating, so that events from the activation are not counted against the
    // row.
    site_.events().clear();
    // A refused mode must leave this value in place.
    const LONG before = site_.get("AutomaticSnapMode").as_long();
    site_.put("AutomaticSnapMode", c.mode);
    EXPECT_EQ(site_.get("AutomaticSnapMode").as_long(), c.taken ? c.mode : before) << c.mode;
    if (c.taken) {
      EXPECT_TRUE(site_.events().ids().empty()) << c.mode;
      continue;
    }
    // Fatal, since the arguments of the first event are read next.
    ASSERT_EQ(site_.events().ids(), (std::vector<DISPID>{DISPID_ERROREVENT})) << c.mode;
    const auto& arguments = site_.events().events()[0].arguments;
    EXPECT_EQ(arguments[2].scode, FTX_CTL_E_SNAPMODE);
    EXPECT_EQ(std::u16string(arguments[1].bstrVal), u"Unable to set Snap Mode property value");
  }
  // The error was shown in the control's own box.
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.back().caption, "Fotrix");
}

TEST_F(ControlDispatch, ShowingEachPictureEndsAutoSnapping) {
  Create();
  ASSERT_EQ(site_.activate(), S_OK);
  // Turned off first, so that the later write really switches it on.
  site_.put("AutoShow", false);
  site_.put("AutomaticSnapMode", SHORT(1));
  site_.put("AutoShow", true);
  EXPECT_EQ(site_.get("AutomaticSnapMode").as_long(), 0);
  // Mode 2 survives a write of true to `AutoShow`, unlike mode 1 above.
  site_.put("AutomaticSnapMode", SHORT(2));
  site_.put("AutoShow", true);
  EXPECT_EQ(site_.get("AutomaticSnapMode").as_long(), 2);
}

TEST_F(ControlDispatch, ANewPictureNameIsAnnouncedInUserModeOnly) {
  struct Case {
    bool user_mode;
    std::vector<const char*> names;
    std::vector<std::string> announced;
  };
  // Writing "Holiday" twice announces it once, as the second write changes nothing. In design mode
  // the names are stored without any announcement.
  const Case cases[] = {
      {true, {"Holiday", "Holiday", "Beach"}, {"Holiday", "Beach"}},
      {false, {"Holiday", "Beach"}, {}},
  };
  for (const Case& c : cases) {
    Create(c.user_mode);
    for (const char* name : c.names) site_.put("SaveFileName", name);
    EXPECT_EQ(site_.get("SaveFileName").as_string(), c.names.back());
    std::vector<std::string> announced;
    for (const auto& event : site_.events().events()) {
      EXPECT_EQ(event.id, 12);
      announced.push_back(norv::olecontrol::utf8_from_bstr(event.arguments.at(0).bstrVal));
    }
    EXPECT_EQ(announced, c.announced);
    // Closed so that the next case can create its own control in the same site.
    site_.close();
  }
}

TEST_F(ControlDispatch, TheVideoFormatOfADesignedFormIsTheMachinesChoice) {
  // False creates the control in design mode, as on a form being edited.
  Create(false);
  EXPECT_EQ(site_.put("VideoFormat", "PAL"), DISP_E_EXCEPTION);
  // `DISP_E_EXCEPTION` only says that an error was raised; the actual code travels in the
  // exception information, which the site keeps.
  EXPECT_EQ(site_.dispatch().last_scode(), CTL_E_SETNOTSUPPORTED);
  EXPECT_EQ(site_.get("VideoFormat").as_string(), "Default");
  // Writing the value it already has is not refused.
  EXPECT_EQ(site_.put("VideoFormat", "Default"), S_OK);
}

TEST_F(ControlDispatch, AFormatWhoseDeviceCannotBeMadeKeepsTheOldValueAndNoDevice) {
  Create();
  // The write itself succeeds even though no device can be made, so the failure shows only in the
  // unchanged value.
  for (const char* format : {"NTSC", "Default", "SECAM"}) {
    EXPECT_EQ(site_.put("VideoFormat", format), S_OK);
    EXPECT_EQ(site_.get("VideoFormat").as_string(), "Default") << format;
  }
  // Without a device the device's answers are the stored values and methods fail.
  EXPECT_FALSE(site_.call("CanProcess").as_bool());
  EXPECT_EQ(site_.call("GetMaxCropWidth").as_long(), 0);
  EXPECT_EQ(site_.call("GetMaxCropHeight").as_long(), 0);
  EXPECT_FALSE(site_.call("Process").as_bool());
  EXPECT_FALSE(site_.call("PrepareToSnap").as_bool());
  // With no device there is nothing to stop, so `Abort` succeeds where the other methods fail.
  EXPECT_TRUE(site_.call("Abort").as_bool());
}

TEST_F(ControlDispatch, RawFramesAreReachedThroughTokensTheControlHandedOutOnly) {
  Create();
  EXPECT_EQ(site_.get("UnprocessedFotrixData").as_long(), 0);
  // No token has been handed out yet, so each number must be turned down, zero included.
  for (LONG token : {0, 1, 0x12345678}) EXPECT_FALSE(site_.call("FreeUnprocessedFotrixData", {Value(token)}).as_bool());
  // Without a device there is nothing to give a frame to.
  EXPECT_EQ(site_.put("UnprocessedFotrixData", LONG(0)), DISP_E_EXCEPTION);
  EXPECT_EQ(site_.dispatch().last_scode(), CTL_E_SETNOTPERMITTED);
}

TEST_F(ControlDispatch, ShowingTheUIWithoutItsPanelFailsAndHidingSucceeds) {
  Create();
  EXPECT_FALSE(site_.call("ShowUI", {Value(true)}).as_bool());
  EXPECT_TRUE(site_.call("ShowUI", {Value(false)}).as_bool());
  EXPECT_TRUE(site_.call("VerifyPicSaved").as_bool());
  EXPECT_TRUE(site_.events().ids().empty());
}

TEST_F(ControlDispatch, WithoutAPanelTheControlSaysSoWhenItIsMade) {
  ASSERT_EQ(site_.create(CLSID_Fotrix), S_OK);
  ASSERT_FALSE(boxes_.empty());
  EXPECT_EQ(boxes_.front().caption, "Fotrix");
  EXPECT_FALSE(boxes_.front().text.empty());
}

TEST_F(ControlDispatch, AMissingPanelFileFallsBackToTheDefaultPanelAndTheRegistrySaysSo) {
  Create();
  EXPECT_EQ(MachineText(kRootKey, "Panel"), "Fotrix");
}

// A memory DC over a 32-bit top-down picture filled with one colour.
class Canvas {
 public:
  Canvas(int width, int height, std::uint32_t fill) : width_(width) {
    BITMAPINFO info{};
    // The negative height stores the top row first, and 32-bit pixels need no row padding, so `at`
    // can index with y * width + x.
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    dc_ = CreateCompatibleDC(nullptr);
    // The section's memory belongs to the bitmap, so `bits_` is valid only until the bitmap is
    // deleted.
    bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    bits_ = static_cast<std::uint32_t*>(bits);
    // The bitmap selected before is kept because it has to be put back before this one can be
    // deleted.
    previous_ = SelectObject(dc_, bitmap_);
    std::fill(bits_, bits_ + width * height, fill);
  }
  ~Canvas() {
    // The order matters: GDI does not delete a bitmap that is still selected into a device
    // context.
    SelectObject(dc_, previous_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  // The top byte carries no colour in this format, so it is masked out before comparing.
  std::uint32_t at(int x, int y) const { return bits_[y * width_ + x] & 0x00FFFFFFu; }

 private:
  int width_;
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
  std::uint32_t* bits_;
};

TEST_F(ControlDispatch, TheControlDrawsItsPictureOrItsOwnIdlePictureIntoItsBounds) {
  Create();
  norv::ComRef<IViewObject2> view;
  ASSERT_EQ(site_.control()->QueryInterface(IID_IViewObject2, reinterpret_cast<void**>(view.put())), S_OK);
  const std::uint32_t fill = 0x123456;
  // The square from 10 to 30 leaves a border on the 40 x 40 canvas; (5, 5) and (35, 35) lie in it
  // and must keep the fill.
  const RECTL bounds{10, 10, 30, 30};
  {
    Canvas canvas(40, 40, fill);
    ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc(), &bounds, nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(canvas.at(5, 5), fill);
    EXPECT_EQ(canvas.at(35, 35), fill);
    // One changed pixel is enough, as the idle picture's look is not fixed here.
    bool drawn = false;
    for (int y = 10; y < 30; ++y)
      for (int x = 10; x < 30; ++x) drawn = drawn || canvas.at(x, y) != fill;
    EXPECT_TRUE(drawn);
  }
  // A picture given to the control is what it shows.
  Canvas red(4, 4, 0xFF0000);
  HBITMAP bitmap = CreateCompatibleBitmap(red.dc(), 4, 4);
  HDC dc = CreateCompatibleDC(red.dc());
  HGDIOBJ previous = SelectObject(dc, bitmap);
  BitBlt(dc, 0, 0, 4, 4, red.dc(), 0, 0, SRCCOPY);
  // The bitmap is taken out of the context before it is passed on, because it can be selected into
  // only one at a time.
  SelectObject(dc, previous);
  DeleteDC(dc);
  PICTDESC description{sizeof(PICTDESC), PICTYPE_BITMAP, {}};
  description.bmp.hbitmap = bitmap;
  norv::ComRef<IPictureDisp> picture;
  // TRUE makes the picture object the owner of the bitmap, so the test does not delete it.
  ASSERT_EQ(OleCreatePictureIndirect(&description, IID_IPictureDisp, TRUE, reinterpret_cast<void**>(picture.put())), S_OK);
  ASSERT_EQ(site_.put("Picture", Value(static_cast<IDispatch*>(picture.get()))), S_OK);
  // A new canvas, so that nothing drawn by the first call can satisfy the checks.
  Canvas canvas(40, 40, fill);
  ASSERT_EQ(view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, canvas.dc(), &bounds, nullptr, nullptr, 0), S_OK);
  EXPECT_EQ(canvas.at(20, 20), 0xFF0000u);
  EXPECT_EQ(canvas.at(5, 5), fill);
}

TEST_F(ControlDispatch, ThePowerPreviewVerbIsListed) {
  Create();
  const auto verbs = site_.verbs();
  EXPECT_NE(std::find(verbs.begin(), verbs.end(), std::pair<LONG, std::string>{1, "Power Preview"}), verbs.end());
  EXPECT_EQ(site_.do_verb(1), S_OK);
}

// A page or form hosting the control hears of the person's keys and clicks on it: the stock
// events reach the container's sink.
TEST_F(ControlDispatch, KeysAndClicksOnTheControlFireTheStockEvents) {
  Create();
  ASSERT_EQ(site_.activate(), S_OK);
  HWND window = site_.control_window();
  ASSERT_NE(window, nullptr);
  RECT place{};
  GetWindowRect(window, &place);
  // Screen coordinates 20 and 15 pixels into the window; the mouse events below must report them
  // relative to the control.
  const int x = place.left + 20, y = place.top + 15;
  norv::desktop::click(x, y, 0, 1000);
  // The second click at the same point, 100 after the first, is what makes the double click
  // expected below.
  norv::desktop::click(x, y, 0, 1100);
  norv::desktop::run_until_idle();
  // Typed keys go to the focused window, so the focus is set before typing.
  SetFocus(window);
  norv::desktop::type_text("q");
  norv::desktop::run_until_idle();
  const std::vector<DISPID> ids = site_.events().ids();
  // Only the presence of each event is checked, not the order or how often it fires.
  for (const DISPID id : {DISPID_MOUSEDOWN, DISPID_MOUSEUP, DISPID_CLICK, DISPID_DBLCLICK, DISPID_KEYPRESS})
    EXPECT_NE(std::find(ids.begin(), ids.end(), id), ids.end()) << "stock event " << id;
  // The arguments are checked on every matching event, so both clicks must report the same button
  // and place.
  for (const auto& event : site_.events().events()) {
    if (event.id == DISPID_MOUSEDOWN || event.id == DISPID_MOUSEUP) {
      ASSERT_EQ(event.arguments.size(), 4u);
      EXPECT_EQ(event.arguments[0].iVal, 1) << "the left button";
      EXPECT_EQ(event.arguments[2].lVal, 20) << "x in the control";
      EXPECT_EQ(event.arguments[3].lVal, 15) << "y in the control";
    }
    if (event.id == DISPID_KEYPRESS) {
      ASSERT_EQ(event.arguments.size(), 1u);
      EXPECT_EQ(event.arguments[0].iVal, 'q');
    }
  }
}

}  // namespace
}  // namespace fotrix::test
