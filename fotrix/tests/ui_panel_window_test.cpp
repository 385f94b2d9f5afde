// The capture UI over a test control, on the headless desktop with the build's panel file: the
// controls the panel window makes, what each page shows, the progress segments and the input
// they drop, dragging the window, the time-lapse page, the adjust page's tab rows and keys, the
// programs it starts, closing the frame and the status view's noise.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "norv/desktop_test.h"
#include "setupfiles/panel_choice.h"
#include "ui/text_format.h"
#include "ui_fake_control.h"
#include "win/memory.h"
#include "win/user_constants.h"

namespace fotrix::test {
namespace {

using namespace ui;
namespace desktop = norv::desktop;

// The state bit that is set while a control is hidden. Visible tests it, and SetState takes it
// twice, as in SetState(kHidden, kHidden), to hide a control by hand.
constexpr DWORD kHidden = 0x100;

// Each test gets a fresh control, panel and frame. Tests either send input through the desktop and
// let the message loop run, or call the panel and its sink directly, then compare control states
// and what the control recorded in log, sets and status_timers.
class CaptureUi : public ::testing::Test {
 protected:
  // The order matters: COM must be up before the servers are registered, and the panel must exist
  // before the frame is built on it. A failed ASSERT here makes gtest skip the test body, so the
  // tests may use the frame without checking it again.
  void SetUp() override {
    ASSERT_EQ(CoInitialize(nullptr), S_OK);
    RegisterUiServers();
    control_ = std::make_unique<FakeControl>();
    ASSERT_NE(control_->Panel(), nullptr);
    frame_ = std::make_unique<FotrixUIFrame>(*control_, nullptr);
    ASSERT_NE(frame_->panel_window(), nullptr);
    desktop::run_until_idle();
  }
  // The idle hook goes first, because the hooks that tests install refer to their local variables.
  // The frame goes before the control it was built on, and both go before COM is closed.
  void TearDown() override {
    desktop::set_idle_hook(nullptr);
    frame_.reset();
    control_.reset();
    CoUninitialize();
  }

  // A new frame for the control as it is now.
  void Reopen() {
    // The old frame must be gone before the control gets a new panel. A reference taken from
    // panel() before this call is dead afterwards, so tests call panel() again.
    frame_.reset();
    control_->NewPanel();
    frame_ = std::make_unique<FotrixUIFrame>(*control_, nullptr);
    ASSERT_NE(frame_->panel_window(), nullptr);
    desktop::run_until_idle();
  }
  // Dereferences without a check, relying on the ASSERT in SetUp and Reopen that the panel window
  // exists.
  FotrixPanelWindow& panel() { return *frame_->panel_window(); }
  bool Visible(int id) { return (panel().control(id)->GetState() & kHidden) == 0; }
  bool Down(int id) { return (panel().control(id)->GetState() & ctlkit::kStateOn) != 0; }
  POINT CentreOf(int id) {
    RECT r{};
    panel().control(id)->GetRect(&r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  // Runs the message loop until it is idle, so the click's handlers have finished when this
  // returns and the caller can check their effects at once.
  void ClickOn(int id) {
    const POINT at = CentreOf(id);
    desktop::click(at.x, at.y);
    desktop::run_until_idle();
  }
  // Moves the cursor to a point of the panel window without sending any message.
  void CursorAt(int x, int y) {
    // Only the cursor position changes, so a test can call the hover handler itself and know that
    // no earlier mouse message has already changed the hovered tab.
    POINT at{x, y};
    ClientToScreen(panel().window(), &at);
    SetCursorPos(at.x, at.y);
  }
  std::string StatusText() { return ControlText(panel().control(kStatusText)); }

  // Declared before the frame, so that even without TearDown the frame, destroyed first, would not
  // outlive the control it refers to.
  std::unique_ptr<FakeControl> control_;
  std::unique_ptr<FotrixUIFrame> frame_;
};

TEST_F(CaptureUi, EveryControlGoesIntoThePanelInTheFilesOrderAndTheGapsStayEmpty) {
  LONG children = 0;
  ASSERT_EQ(control_->Panel()->GetPanelValue(ctlkit::kPanelValueChildCount, 0, &children), S_OK);
  EXPECT_EQ(children, 129);
  // Each child holds the id the file gave it, so the file's controls and the slots agree.
  std::set<int> seen;
  for (LONG i = 0; i < children; ++i) {
    INorvControl* child = nullptr;
    // The panel hands out each child with a reference, which is why the loop releases it at the
    // end of every pass.
    ASSERT_EQ(control_->Panel()->GetPanelValue(ctlkit::kPanelValueChildAt, i, &child), S_OK);
    LONG id = -1;
    child->GetAttribute(ctlkit::kAttrControlId, &id);
    EXPECT_EQ(panel().control(id), child) << "child " << i << " id " << id;
    seen.insert(int(id));
    child->Release();
  }
  // The set drops repeats, so 129 entries for 129 children means that no two controls share an id.
  EXPECT_EQ(seen.size(), 129u);
  for (int gap : {27, 28, 30, 31, 41, 42, 75, 94, 100, 101, 102, 119, 121, 128, 129, 133, 136, 144, 152})
    EXPECT_EQ(panel().control(gap), nullptr) << gap;
  // The frame takes the panel's size and the title of the control's own string 2.
  RECT frame{};
  GetWindowRect(frame_->window(), &frame);
  EXPECT_EQ(frame.right - frame.left, 632);
  EXPECT_EQ(frame.bottom - frame.top, 343);
  char title[64] = {};
  GetWindowTextA(frame_->window(), title, sizeof title);
  EXPECT_STREQ(title, "Fotrix 4.0 Video Snapshot");
  // The whole log is compared, so opening the frame must tell the control exactly one thing, and
  // only once.
  EXPECT_EQ(control_->log, std::vector<std::string>{"UIOpened"});
}

// One row for each page, with samples of the controls it must show and hide rather than full
// lists. Ids that belong to another page stand in the hidden column, so a group left over from an
// earlier page is noticed.
TEST_F(CaptureUi, EachPageShowsItsGroupAndHidesThePreviousOne) {
  struct Case {
    int page;
    std::vector<int> shown, hidden;
    int down;  // the page button held down, or 0 for none
  };
  const Case cases[] = {
      {kPageMain, {1, 8, 13, 26, kSnap}, {43, 62, 76, 103, 125, 130, 153, kSnapStop}, 0},
      {kPagePreview, {1, 34, 35, 36, 37, 38}, {kBatteryLow, kVideoHot, 29, 43, 153, 135}, kPreview},
      {kPageAdjust, {43, 44, 45, 62, 63, 67, 73, 135, 153}, {34, 35, 137, 151, 76}, kAdjust},
      {kPageSetup, {76, 78, 92, 95, 98}, {83, 86, 153, 43, 63, 135}, kSetup},
      {kPageTimeLapse, {103, 104, 107, 113, 125, 127}, {76, 92, 98, 153}, 0},
      {kPageAfterPreview, {1, 26}, {103, 125, 32, 35, 135}, 0},
      {kPageMini, {130, 131, 132, 1}, {103, 125}, 0},
  };
  for (const Case& c : cases) {
    // Going to another page first makes the second call a real switch, since SetPage ignores the
    // page already shown. The page after the preview is entered from the preview page, the others
    // from the main page.
    panel().SetPage(c.page == kPageAfterPreview ? kPagePreview : kPageMain);
    panel().SetPage(c.page);
    EXPECT_EQ(panel().current_page(), c.page);
    for (int id : c.shown) EXPECT_TRUE(Visible(id)) << "page " << c.page << " id " << id;
    for (int id : c.hidden) EXPECT_FALSE(Visible(id)) << "page " << c.page << " id " << id;
    // Checks all three page buttons against one value: on the adjust page only kAdjust may be
    // down, and a down value of 0 matches none of them, so all three must be up.
    for (int id : {kPreview, kAdjust, kSetup}) EXPECT_EQ(Down(id), id == c.down) << "page " << c.page << " " << id;
  }
  // The preview page shows the status view; leaving it hides the view again.
  panel().SetPage(kPagePreview);
  // The status view is a window of its own, so its visibility is asked of the window system and
  // not read from a control's state bits.
  EXPECT_TRUE(IsWindowVisible(panel().status_view()->window()));
  panel().SetPage(kPageSetup);
  EXPECT_FALSE(IsWindowVisible(panel().status_view()->window()));
}

// ShowSnapStop and ShowSnap are each called once, before their loop, so the choice between the two
// buttons has to survive every page switch that follows. The second loop starts at page 1 right
// after the first ended at 0, so it too begins with a real switch.
TEST_F(CaptureUi, SnapStopTakesTheSnapButtonsPlaceOnEveryPage) {
  panel().ShowSnapStop();
  for (int page : {1, 2, 3, 4, 5, 6, 0}) {
    panel().SetPage(page);
    EXPECT_TRUE(Visible(kSnapStop)) << page;
    EXPECT_FALSE(Visible(kSnap)) << page;
  }
  panel().ShowSnap();
  for (int page : {1, 2, 3, 4, 5, 6, 0}) {
    panel().SetPage(page);
    EXPECT_TRUE(Visible(kSnap)) << page;
    EXPECT_FALSE(Visible(kSnapStop)) << page;
  }
  // A switch to the page already shown changes nothing, not even the two buttons.
  panel().SetPage(kPageSetup);
  // Hides the button behind the panel's back. If the repeated SetPage did its work again it would
  // show the button, so finding it still hidden proves that the call returned early.
  panel().control(kSnap)->SetState(kHidden, kHidden);
  panel().SetPage(kPageSetup);
  EXPECT_FALSE(Visible(kSnap));
}

TEST_F(CaptureUi, ProgressLightsSegmentsByElevenths) {
  // Counts the segments whose on bit is clear: a segment is lit when its control is not down. The
  // count of 0 before any progress therefore means that all eleven controls are down.
  auto lit = [&] {
    int count = 0;
    for (int i = 0; i < 11; ++i) count += Down(kFirstSegment + i) ? 0 : 1;
    return count;
  };
  EXPECT_EQ(lit(), 0);
  panel().BeginProgress();
  // One step of eleven lights two segments, one more than the share done, while eleven of eleven
  // lights the eleven there are.
  panel().ShowProgress(1, 11);
  EXPECT_EQ(lit(), 2);
  // The status text and the status graphic replace each other: the text shows while progress runs,
  // and EndProgress brings the graphic back.
  EXPECT_TRUE(Visible(kStatusText));
  EXPECT_FALSE(Visible(kStatusGraphic));
  panel().ShowProgress(11, 11);
  EXPECT_EQ(lit(), 11);
  panel().EndProgress();
  EXPECT_EQ(lit(), 0);
  EXPECT_TRUE(Visible(kStatusGraphic));
  EXPECT_FALSE(Visible(kStatusText));
  // Without a running progress, or with a total of 0, nothing lights.
  panel().ShowProgress(11, 11);
  EXPECT_EQ(lit(), 0);
  panel().BeginProgress();
  // The total is what the share is measured against, so 0 has to be handled apart. Progress is
  // running here, which leaves the zero total as the only reason for nothing to light.
  panel().ShowProgress(5, 0);
  EXPECT_EQ(lit(), 0);
  panel().EndProgress();
}

TEST_F(CaptureUi, APictureEnablesItsCommandsAndTheAdjustOnesOnlyOutsideMovies) {
  // The test owns this block through all cases and frees it at the end, so the panel must not free
  // the handle it is given.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 32);
  struct Case {
    const char* type;
    HGLOBAL raw;
    bool commands, adjust;
  };
  // A picture with data enables everything, a movie loses only the adjust commands, and a null
  // handle disables both groups even though the type is still a picture type.
  const Case cases[] = {{"BMP", block, true, true}, {"AVI", block, true, false}, {"BMP", nullptr, false, false}};
  // Either of the two bits in 0x60 is enough to make a control count as disabled; enabled needs
  // both clear.
  auto enabled = [&](int id) { return (panel().control(id)->GetState() & 0x60) == 0; };
  for (const Case& c : cases) {
    // Set before the call, because the panel decides about the adjust commands from the control's
    // file type at that moment.
    control_->save_file_type = c.type;
    panel().SetPictureAvailable(c.raw, true);
    for (int id : {kSave, kPrint, kEmail}) EXPECT_EQ(enabled(id), c.commands) << c.type << " " << id;
    for (int id : {kAdjustProcess, kAdjustCrop, kAdjustZoom}) EXPECT_EQ(enabled(id), c.adjust) << c.type << " " << id;
  }
  GlobalFree(block);
}

TEST_F(CaptureUi, KeysAndClicksGivenDuringProgressAreDropped) {
  // No message loop runs between here and EndProgress, so the three posted messages are still
  // queued when the progress ends, and it is EndProgress that must remove the input.
  panel().BeginProgress();
  PostMessageA(panel().window(), WM_KEYDOWN, VK_SPACE, 0);
  PostMessageA(panel().window(), WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5));
  PostMessageA(panel().window(), WM_APP, 0, 0);
  panel().EndProgress();
  MSG left{};
  // A null window looks at the messages of all the thread's windows. The ranges start at 0x100 for
  // keys and 0x200 for the mouse, so they cover the posted WM_KEYDOWN and WM_LBUTTONDOWN (0x201),
  // while WM_APP lies far outside both.
  EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_KEYFIRST, 0x108, PM_NOREMOVE));
  EXPECT_FALSE(PeekMessageA(&left, nullptr, WM_MOUSEFIRST, 0x209, PM_NOREMOVE));
  // Other messages stay.
  EXPECT_TRUE(PeekMessageA(&left, panel().window(), WM_APP, WM_APP, PM_REMOVE));
}

TEST_F(CaptureUi, DraggingALabelMovesTheWindowAndPressingAButtonDoesNot) {
  RECT before{};
  GetWindowRect(frame_->window(), &before);
  POINT at = CentreOf(kMainPicture);
  // The two moves are offsets from the press point. The window must end 30 right and 20 down, the
  // last offset, and not 50 and 30, the sum of both moves.
  desktop::mouse_down(at.x, at.y);
  desktop::mouse_move(at.x + 20, at.y + 10);
  desktop::mouse_move(at.x + 30, at.y + 20);
  desktop::mouse_up(at.x + 30, at.y + 20);
  desktop::run_until_idle();
  RECT after{};
  GetWindowRect(frame_->window(), &after);
  EXPECT_EQ(after.left - before.left, 30);
  EXPECT_EQ(after.top - before.top, 20);

  // The same gesture starting on a button. The frame is compared with its place after the first
  // drag, not with where it began.
  at = CentreOf(kHelp);
  control_->log.clear();
  desktop::mouse_down(at.x, at.y);
  desktop::mouse_move(at.x + 30, at.y + 20);
  desktop::mouse_up(at.x + 30, at.y + 20);
  desktop::run_until_idle();
  RECT still{};
  GetWindowRect(frame_->window(), &still);
  EXPECT_EQ(still.left, after.left);
  EXPECT_EQ(still.top, after.top);
}

// Day buttons have consecutive ids from kSunday, and the button at kSunday + n stands for bit n of
// the schedule's days.
TEST_F(CaptureUi, DayButtonsToggleOneBitEach) {
  // The buttons start as the schedule's days are.
  for (int day = 0; day < 7; ++day) EXPECT_EQ(Down(kSunday + day), ((control_->schedule.days() >> day) & 1u) != 0);
  // The buttons read the schedule when the frame is made, so clearing the days needs a new frame
  // to show. The new frame must then be put on the time-lapse page before its day buttons can be
  // clicked.
  control_->schedule.SetDays(0);
  Reopen();
  panel().SetPage(kPageTimeLapse);
  desktop::run_until_idle();
  for (int day = 0; day < 7; ++day) {
    const int id = kSunday + day;
    ClickOn(id);

    // Compares the whole mask, so a click that touches a second day fails too: day 3 must give
    // exactly 0x08. The second click clears it again, and the next day starts from 0.
    EXPECT_EQ(control_->schedule.days(), 1u << day) << id;
    EXPECT_TRUE(Down(id));
    ClickOn(id);
    EXPECT_EQ(control_->schedule.days(), 0u) << id;
  }
}

// With a unit of 60 an interval of 5 is kept; with a unit of 1 the same 5 becomes 15. Both the
// schedule and the count shown on the page must carry the raised value.
TEST_F(CaptureUi, TheSecondsUnitRaisesTheIntervalToFifteen) {
  control_->schedule.SetInterval(5);
  control_->schedule.SetUnit(60);
  panel().ShowIntervalUnit();
  EXPECT_EQ(control_->schedule.interval(), 5u);
  control_->schedule.SetUnit(1);
  panel().ShowIntervalUnit();
  EXPECT_EQ(control_->schedule.interval(), 15u);
  EXPECT_EQ(panel().control(kIntervalCount)->GetInt(), 15);
  char item[64] = {};
  // Item 0 of the unit menu is the entry for a unit of 1, so the choice control must read the same
  // text as that item.
  panel().popup(kPopupIntervalUnit)->GetItemText(0, item, sizeof item);
  EXPECT_EQ(ControlText(panel().control(kIntervalUnitChoice)), item);
}

TEST_F(CaptureUi, TabRowsUnderThePointerShowTheirValues) {
  panel().SetPage(kPageAdjust);
  // A tab's slider has the id after the tab's own: 45 belongs to tab 44 and 47 to tab 46.
  panel().control(45)->SetInt(7);
  panel().control(47)->SetInt(-3);
  struct Case {
    int x, y;
    int hovered;
    // Depends on the case before it as well, because staying in the row already hovered sends
    // nothing new to the status line. The order of the cases is therefore part of the test.
    bool shown;  // a value went to the status line
  };
  // Rows are 19 high from y 83, and the tab is 44 plus twice the row. At y 102, 19 / 19 gives row
  // 1 and tab 46; at y 235 it is row 8 and tab 60; at y 254 row 9 does not exist. At y 65, -18 /
  // 19 truncates to row 0, while y 64 gives -1 and no tab.
  const Case cases[] = {
      {300, 90, -1, false},  // left of the rows
      {380, 64, -1, false},  // above the first row
      {380, 65, 44, true},   // truncation makes the band above the first row count as it
      {380, 83, 44, true},   // the first row's top shows it again
      {380, 101, 44, false},
      {380, 102, 46, true},
      {380, 83 + 19 * 8, 60, true},
      {380, 83 + 19 * 9, -1, false},
      {433, 90, -1, false},  // the right edge is outside
  };
  for (const Case& c : cases) {
    // Showing a value starts a status timer, so a raised count tells that something went to the
    // status line, even when the text itself would read the same.
    const int timers = control_->status_timers;
    CursorAt(c.x, c.y);
    // The handler works from the cursor's real position; the coordinates passed are 0 in every
    // case and do not matter. It answers E_FAIL whether or not a row is hit.
    EXPECT_EQ(panel().sink().OnHover(panel().control(kFirstTab), 0, 0), E_FAIL);
    EXPECT_EQ(panel().hovered_tab(), c.hovered) << c.x << "," << c.y;
    EXPECT_EQ(control_->status_timers > timers, c.shown) << c.x << "," << c.y;
  }
  // The last case left no tab hovered, so entering row 0 again (90 - 83 = 7, less than 19) shows
  // its value, even with no control passed to the handler.
  CursorAt(380, 90);
  panel().sink().OnHover(nullptr, 0, 0);
  EXPECT_EQ(StatusText(), "Saturation 7");
  EXPECT_TRUE(Visible(kHoverIndicator));
}

TEST_F(CaptureUi, TabKeysStepThroughTheTabsAndStopAtTheEnds) {
  panel().SetPage(kPageAdjust);
  ASSERT_EQ(panel().current_tab(), kFirstTab);
  // SendMessage returns only after the window has handled the key, so the result can be checked
  // without running the message loop.
  SendMessageA(panel().window(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(panel().current_tab(), 46);
  EXPECT_EQ(StatusText(), "Brightness 0");
  ASSERT_TRUE(panel().SelectTab(kLastTab));
  // Tab on the last tab must neither wrap round nor show the value again, so both the current tab
  // and the timer count stay as they are.
  int timers = control_->status_timers;
  SendMessageA(panel().window(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(panel().current_tab(), kLastTab);
  EXPECT_EQ(control_->status_timers, timers);
  ASSERT_TRUE(panel().SelectTab(kFirstTab));
  // Control has to be held down on the desktop, because the WM_KEYDOWN message for Tab carries no
  // modifier. With it Tab steps backwards, and on the first tab that goes nowhere.
  desktop::key_down(VK_CONTROL);
  desktop::run_until_idle();
  // Read after the loop has run, so that anything caused by the Control press itself is not
  // counted against the Tab key.
  timers = control_->status_timers;
  SendMessageA(panel().window(), WM_KEYDOWN, VK_TAB, 0);
  EXPECT_EQ(panel().current_tab(), kFirstTab);
  EXPECT_EQ(control_->status_timers, timers);
  // Control must be up again before the arrow keys that follow, which are meant to be plain ones.
  desktop::key_up(VK_CONTROL);
  desktop::run_until_idle();
  // Right and Left move the current tab's slider and show its value.
  SendMessageA(panel().window(), WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(panel().control(45)->GetInt(), 1);
  EXPECT_EQ(StatusText(), "Saturation 1");
  // Other keys go to the control.
  control_->log.clear();
  // VK_SPACE is 32, which is the number the control logs.
  SendMessageA(panel().window(), WM_KEYDOWN, VK_SPACE, 0);
  EXPECT_EQ(control_->log, std::vector<std::string>{"HandleKey 32"});
}

// The tab labels read their names with their sliders' values, never the panel file's "%d",
// however the values change: a drag, a key, a reset, a property set by the control.
TEST_F(CaptureUi, TabLabelsShowTheirSlidersValues) {
  panel().SetPage(kPageAdjust);
  desktop::run_until_idle();
  const char* const names[] = {"Saturation", "Brightness", "Contrast", "Gamma", "Sharpness",
                               "Tint",       "Red",        "Green",    "Blue"};
  // Labels sit on every second id from the first tab: row 2 is 48 (Contrast), row 5 is 54 (Tint)
  // and row 6 is 56 (Red), each followed by its slider.
  const auto label = [&](int row) { return ControlText(panel().control(kFirstTab + 2 * row)); };
  for (int row = 0; row < 9; ++row) EXPECT_EQ(label(row), std::string(names[row]) + " 0") << row;

  // Drags from the middle of the slider, where a value of 0 lies, 30 to the right. How far the
  // value goes depends on the slider's scale, so the test asks only for more than 0 and that the
  // label agrees with the slider.
  RECT slider{};
  panel().control(45)->GetRect(&slider);
  const int y = (slider.top + slider.bottom) / 2, from = (slider.left + slider.right) / 2;
  desktop::mouse_down(from, y);
  desktop::mouse_move(from + 15, y);
  desktop::mouse_move(from + 30, y);
  desktop::mouse_up(from + 30, y);
  desktop::run_until_idle();
  const long dragged = panel().control(45)->GetInt();
  ASSERT_GT(dragged, 0);
  EXPECT_EQ(label(0), "Saturation " + std::to_string(dragged));

  ASSERT_TRUE(panel().SelectTab(48));
  SendMessageA(panel().window(), WM_KEYDOWN, VK_LEFT, 0);
  EXPECT_EQ(label(2), "Contrast -1");
  // Sets the value from code, with no input to the slider, which is the path where a label could
  // most easily be left behind.
  panel().ShowTint(-17);
  EXPECT_EQ(label(5), "Tint -17");
  panel().ResetAdjustments();
  for (int row = 0; row < 9; ++row) EXPECT_EQ(label(row), std::string(names[row]) + " 0") << row;
  // The status line still takes the label's own format.
  panel().control(57)->SetInt(9);
  ASSERT_TRUE(panel().SelectTab(56));
  panel().ShowTabValue();
  EXPECT_EQ(StatusText(), "Red 9");
  EXPECT_EQ(label(6), "Red 9");
}

TEST_F(CaptureUi, ApplyingWithCropUpClearsTheCropAndTakesTheSliders) {
  // The first and the last of the sliders, one positive and one negative, so a shift in the
  // pairing of sliders and properties or a lost sign would show.
  panel().control(45)->SetInt(12);
  panel().control(61)->SetInt(-8);
  panel().ShowPictureSize(800, 600);
  panel().ApplyAdjustments();
  EXPECT_FALSE(panel().IsCropOn());
  // Looks for each pair anywhere in the record, so the four edges must be set to 0 but in no fixed
  // order.
  for (UiProperty crop : {UiProperty::kCropLeft, UiProperty::kCropTop, UiProperty::kCropRight, UiProperty::kCropBottom})
    EXPECT_NE(std::find(control_->sets.begin(), control_->sets.end(), std::pair<UiProperty, long>{crop, 0}),
              control_->sets.end());
  EXPECT_NE(std::find(control_->log.begin(), control_->log.end(), "ClearDeviceCrop"), control_->log.end());
  EXPECT_EQ(control_->Get(UiProperty::kSaturation), 12);
  EXPECT_EQ(control_->Get(UiProperty::kBlue), -8);
  EXPECT_EQ(control_->Get(UiProperty::kImageWidth), 800);
  EXPECT_EQ(control_->Get(UiProperty::kImageHeight), 600);
}

TEST_F(CaptureUi, HelpAndTheVolumeControlStartWithoutArguments) {
  // Small executable scripts take the place of the real programs. Each stream is a temporary that
  // closes at the end of its statement, so the file is complete before it is made executable.
  const std::filesystem::path help = UiInstallFolder() / "help";
  std::filesystem::create_directories(help);
  std::ofstream(help / "fhelp") << "#!/bin/sh\n";
  std::filesystem::permissions(help / "fhelp", std::filesystem::perms::owner_all);
  const std::filesystem::path tools = norv::test::fresh_dir("ui_tools");
  std::ofstream(tools / "SNDVOL32") << "#!/bin/sh\n";
  std::filesystem::permissions(tools / "SNDVOL32", std::filesystem::perms::owner_all);
  // The null check is needed because building a std::string from a null pointer is undefined.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  // The tools folder goes in front, so the search finds this SNDVOL32 before one that the machine
  // may have.
  setenv("PATH", (tools.string() + ":" + path).c_str(), 1);
  const std::filesystem::path log = tools / "process.log";
  setenv("NORV_PROCESS_LOG", log.c_str(), 1);
  ASSERT_EQ(panel().sink().OnClick(panel().control(kHelp)), S_OK);
  // The mixer click answers E_NOTIMPL although it does start its program; the log proves the
  // start, not the result.
  ASSERT_EQ(panel().sink().OnClick(panel().control(kMixer)), E_NOTIMPL);
  // The environment belongs to the whole process, so both variables are put back before the log is
  // checked, and a failing check does not leave them changed for later tests.
  unsetenv("NORV_PROCESS_LOG");
  setenv("PATH", path.c_str(), 1);
  std::vector<std::string> lines;
  std::ifstream in(log);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // An ASSERT, because the lines are indexed next. They stand in the order of the clicks, help
  // first.
  ASSERT_EQ(lines.size(), 2u) << norv::test::file_text(log);
  // The help program gets no command line at all.
  EXPECT_EQ(lines[0], (help / "fhelp").string());
  // Compares only the part before the first tab, which is the program's path; without a tab, find
  // gives npos and the whole line is compared.
  EXPECT_EQ(lines[1].substr(0, lines[1].find('\t')), (tools / "SNDVOL32").string());
}

TEST_F(CaptureUi, CloseGoesThroughTheContainerWhicheverWayItIsAsked) {
  // The control refuses the close, so it is asked once, CloseUI never follows, and the frame must
  // still be a window.
  control_->cancel_close = true;
  control_->log.clear();
  PostMessageA(frame_->window(), WM_CLOSE, 0, 0);
  desktop::run_until_idle();
  EXPECT_EQ(control_->log, std::vector<std::string>{"RequestCloseUI"});
  EXPECT_TRUE(IsWindow(frame_->window()));
  control_->cancel_close = false;
  // With consent the control is asked first and told second. It only records CloseUI, so the same
  // frame can be closed again in each of the ways below.
  const std::vector<std::string> closed = {"RequestCloseUI", "CloseUI"};
  // Alt+F4.
  control_->log.clear();
  // Keyboard input goes to the foreground window, so the frame has to be there before Alt+F4 is
  // pressed.
  SetForegroundWindow(frame_->window());
  desktop::key_down(VK_MENU);
  desktop::key_press(VK_F4);
  desktop::key_up(VK_MENU);
  desktop::run_until_idle();
  EXPECT_EQ(control_->log, closed);
  // Quit on the main row, Close on the mini page.
  control_->log.clear();
  ClickOn(kQuit);
  EXPECT_EQ(control_->log, closed);
  panel().SetPage(kPageMini);
  desktop::run_until_idle();
  control_->log.clear();
  ClickOn(kClose);
  EXPECT_EQ(control_->log, closed);
}

TEST_F(CaptureUi, MinimizingAndTheContainersPrintMessageReachTheControl) {
  control_->log.clear();
  ShowWindow(frame_->window(), SW_MINIMIZE);
  desktop::run_until_idle();
  EXPECT_EQ(control_->log, std::vector<std::string>{"Minimized"});
  ShowWindow(frame_->window(), SW_RESTORE);
  // Drops whatever restoring the window logged, so the next comparison sees the print message
  // alone. Printing must stand between PreModal and PostModal.
  control_->log.clear();
  SendMessageA(frame_->window(), FotrixUIFrame::kPrintMessage, 0, 0);
  EXPECT_EQ(control_->log, (std::vector<std::string>{"PreModal", "PrintPicture", "PostModal"}));
}

TEST_F(CaptureUi, ChoicesSetTheirProperties) {
  // The item is the menu position counted from 0, and sets is the exact list of properties, in
  // order, that choosing it must write. The colour menu's item 3 writes two.
  struct Case {
    int button;
    int item;
    std::vector<std::pair<UiProperty, long>> sets;
  };
  const Case cases[] = {
      {kCameraSourceChoice, 1, {{UiProperty::kCameraSource, 1}}},
      {kSnapModeChoice, 2, {{UiProperty::kSnapMode, 2}}},
      {kColourChoice, 3, {{UiProperty::kColorSource, 0}, {UiProperty::kNegative, 1}}},
      {kTerminationChoice, 1, {{UiProperty::kTermination, 1}}},
      {kNewWindowChoice, 2, {{UiProperty::kNewWndOpt, 1}}},
      {kShowAfterSnapChoice, 1, {{UiProperty::kAutoShow, 0}}},
      {kPreviewTypeChoice, 1, {{UiProperty::kPreviewType, 1}}},
      {kRotationChoice, 4, {{UiProperty::kRotateMode, 4}}},
  };
  panel().SetPage(kPageSetup);
  for (const Case& c : cases) {
    control_->sets.clear();
    int presses = 0;
    // The menu opens with no item hot: Down reaches item 0, then one more per item.
    desktop::set_idle_hook([&](const desktop::IdleLoop&) {
      if (presses < c.item + 1) desktop::key_press(VK_DOWN);
      else if (presses == c.item + 1) desktop::key_press(VK_RETURN);
      ++presses;
    });
    EXPECT_EQ(panel().sink().OnClick(panel().control(c.button)), 1);
    // Removed inside the loop, since the hook refers to this pass's counter and case.
    desktop::set_idle_hook(nullptr);
    EXPECT_EQ(control_->sets, c.sets) << c.button;
  }
  // The new window menu's item 2 writes a property and also sets this flag, which the panel keeps
  // itself and the list above cannot show.
  EXPECT_TRUE(panel().new_window_option2());
}

TEST_F(CaptureUi, SetupFilesSaveAndLoadTheSettingsThroughTheSetupPage) {
  const std::filesystem::path folder = norv::test::fresh_dir("setups");
  // This is the path the control answers with when the panel asks where to save or load, so no
  // dialog opens.
  control_->setup_path = WindowsPathOf(folder / "mine.ss");
  control_->Set(UiProperty::kSnapMode, 2);
  control_->Set(UiProperty::kTermination, 1);
  panel().control(45)->SetInt(9);  // saturation, taken from the adjust page when saving
  panel().set_new_window_option2(true);
  // Bits 0, 2 and 4, which are the buttons kSunday, kSunday + 2 and kSunday + 4. A mixed pattern
  // shows a shifted or reversed mask.
  control_->schedule.SetDays(0x15);
  control_->schedule.SetUnit(60);
  control_->schedule.SetInterval(7);
  control_->schedule.SetStart(3600);
  control_->log.clear();
  EXPECT_EQ(panel().sink().OnClick(panel().control(kSetupSave)), S_OK);
  ASSERT_TRUE(std::filesystem::exists(folder / "mine.ss"));
  // Pending adjust-page values (the crop off among them) are applied first.
  EXPECT_EQ(control_->log, (std::vector<std::string>{"AskSetupPath save", "ClearDeviceCrop", "SaveSettingsAsDefault"}));

  // Every saved value is overwritten with a different one, so whatever is right after loading must
  // have come from the file.
  control_->Set(UiProperty::kSnapMode, 0);
  control_->Set(UiProperty::kTermination, 0);
  control_->Set(UiProperty::kSaturation, 0);
  // The slider is cleared as well as the property, because loading has to restore both.
  panel().control(45)->SetInt(0);
  panel().set_new_window_option2(false);
  control_->schedule.SetDays(0x7F);
  control_->schedule.SetUnit(1);
  control_->schedule.SetInterval(20);
  control_->schedule.SetStart(0);
  EXPECT_EQ(panel().sink().OnClick(panel().control(kSetupLoad)), S_OK);
  EXPECT_EQ(control_->Get(UiProperty::kSnapMode), 2);
  EXPECT_EQ(control_->Get(UiProperty::kTermination), 1);
  EXPECT_EQ(control_->Get(UiProperty::kSaturation), 9);
  EXPECT_EQ(panel().control(45)->GetInt(), 9);
  EXPECT_TRUE(panel().new_window_option2());
  EXPECT_EQ(control_->schedule.days(), 0x15u);
  EXPECT_EQ(control_->schedule.unit(), 60u);
  // The 7 is below the least interval for a unit of 1, which was in force just before loading, so
  // the saved unit of 60 must protect it from being raised to 15.
  EXPECT_EQ(control_->schedule.interval(), 7u);
  EXPECT_EQ(control_->schedule.start(), 3600);

  // A file that is no set-up file changes nothing.
  norv::test::write_file(folder / "other.ss", "SS03 and more bytes than a header needs");
  control_->sets.clear();
  EXPECT_FALSE(panel().LoadSetup(WindowsPathOf(folder / "other.ss")));
  EXPECT_TRUE(control_->sets.empty());
  // A cancelled dialog neither reads nor writes.
  control_->setup_path.clear();
  control_->sets.clear();
  panel().sink().OnClick(panel().control(kSetupLoad));
  EXPECT_TRUE(control_->sets.empty());
}

TEST_F(CaptureUi, ThePanelChooserOffersTheSkinsButHelpAndSwitchesToTheChosenOne) {
  const std::filesystem::path panels = UiInstallFolder() / "Panels";
  // An earlier run may have left these copies in the install folder, so existing ones are kept
  // instead of raising an error.
  std::filesystem::copy_file(panels / "Fotrix.pnl", panels / "Other.pnl", std::filesystem::copy_options::skip_existing);
  std::filesystem::copy_file(panels / "Fotrix.pnl", panels / "HelpPanel.pnl", std::filesystem::copy_options::skip_existing);
  const std::vector<std::string> offered = ListPanelChoices(control_->InstallFolder());
  EXPECT_EQ(std::set<std::string>(offered.begin(), offered.end()), (std::set<std::string>{"Fotrix", "Other"}));
  // The place in the offered list is also the place in the menu. If Other is at 1, the hook
  // presses Down twice and then Return.
  const long other = long(std::find(offered.begin(), offered.end(), "Other") - offered.begin());
  long presses = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    if (presses <= other) desktop::key_press(VK_DOWN);
    else if (presses == other + 1) desktop::key_press(VK_RETURN);
    ++presses;
  });
  EXPECT_EQ(panel().sink().OnClick(panel().control(kPanelName)), 1);
  desktop::set_idle_hook(nullptr);
  EXPECT_EQ(ControlText(panel().control(kPanelName)), "Other");
  EXPECT_EQ(control_->panel_name, "Other");
}

TEST_F(CaptureUi, TheNoiseStartsFromBlackWhenTheViewIsShown) {
  FotrixStatusView& view = *panel().status_view();
  control_->video_available = false;
  // A fixed seed makes the noise the same on every run.
  view.SeedNoise(7);
  view.SetNoise(true);
  // Sends the timer message by hand, so the test controls each tick and does not wait for a real
  // timer. This first tick must leave something other than black, or the check for black below
  // would prove nothing.
  SendMessageA(view.window(), WM_TIMER, FotrixStatusView::kNoiseTimer, 0);
  auto pixels = view.noise_pixels();
  ASSERT_EQ(pixels.size(), FotrixStatusView::kNoisePixels);
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p != 0; }));
  // Showing the view clears the noise, so the pixels have to be fetched again here and after each
  // later tick.
  panel().SetPage(kPagePreview);
  pixels = view.noise_pixels();
  EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](std::uint8_t p) { return p == 0; }));
  // One tick over black leaves exactly one pattern of 17 to 31 greys, repeated.
  SendMessageA(view.window(), WM_TIMER, FotrixStatusView::kNoiseTimer, 0);
  pixels = view.noise_pixels();
  int period = 0;
  // Tries the odd lengths 17, 19 and so on up to 31, and stops at the first one for which every
  // pixel equals the one that many places further on.
  for (int length = 17; length <= 31 && period == 0; length += 2) {
    bool repeats = true;
    for (std::size_t i = 0; i + std::size_t(length) < pixels.size() && repeats; ++i)
      repeats = pixels[i] == pixels[i + std::size_t(length)];
    if (repeats) period = length;
  }
  EXPECT_NE(period, 0);
  // Video back: the next tick ends the noise.
  control_->video_available = true;
  SendMessageA(view.window(), WM_TIMER, FotrixStatusView::kNoiseTimer, 0);
  // A copy of its own, so the next tick cannot change it. Running noise would alter the pixels on
  // that tick; equal pixels mean that the noise has ended.
  const std::vector<std::uint8_t> kept(view.noise_pixels().begin(), view.noise_pixels().end());
  SendMessageA(view.window(), WM_TIMER, FotrixStatusView::kNoiseTimer, 0);
  EXPECT_TRUE(std::equal(kept.begin(), kept.end(), view.noise_pixels().begin()));
}

}  // namespace
}  // namespace fotrix::test
