// The control's snap sequences on the virtual clock, over the stand-in device: each automatic
// snap mode, the countdown of a delayed snap, automatic and time-lapse snapping
// going on after each picture, the preview's time-out and the keys of the control window.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "control_host.h"
#include "control_snap_support.h"
#include "fotrix/fotrix_errors.h"
#include "server/fotrix_dispids.h"
#include "win/timing.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using ControlSnap = SnapFixture;

TEST_F(ControlSnap, ANormalSnapAsksTheDeviceOnceAndAtOnce) {
  CreateActive();
  ASSERT_TRUE(site_.call("Snap").as_bool());
  // Without the UI the device also processes the picture, into a buffer of its own.
  EXPECT_EQ(Count("SnapInto"), 1u);
  EXPECT_TRUE(TimesOf("SnapInto", 10000).empty());
  DeliverPicture();
  EXPECT_TRUE(Fired(kEventPictureAvailable));
  // The device's buffer went back to it.
  EXPECT_EQ(Count("FreeImageBuffer"), 1u);
}

TEST_F(ControlSnap, AutoSnappingTakesAPictureTwoSecondsAfterEachUntilAborted) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  EXPECT_EQ(TimesOf("SnapInto", 3000), (std::vector<DWORD>{2000}));
  // The next wait starts with the picture.
  DeliverPicture();
  start_ = GetTickCount();
  EXPECT_EQ(TimesOf("SnapInto", 2500), (std::vector<DWORD>{2000}));
  DeliverPicture();
  start_ = GetTickCount();
  ASSERT_TRUE(site_.call("Abort").as_bool());
  EXPECT_TRUE(TimesOf("SnapInto", 10000).empty());
}

TEST_F(ControlSnap, ASecondSnapDuringAutoSnappingOnlyStartsTheWaitAgain) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  RunFor(1500);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  // One picture, two seconds after the second press; no second sequence, nothing at once.
  EXPECT_EQ(TimesOf("SnapInto", 6000), (std::vector<DWORD>{3500}));
}

TEST_F(ControlSnap, ADelayedSnapCountsItsStepsAndReadiesTheCameraAtTheLast) {
  struct Case {
    SHORT delay;
    DWORD prepared_at, snapped_at;
  };
  // Ten steps of a second; five of half a second; one step, and no steps, are the shortest.
  for (const Case& c : {Case{10, 9000, 10000}, Case{5, 2000, 2500}, Case{1, 0, 100}, Case{0, 0, 100}}) {
    CreateActive();
    ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(2)), S_OK);
    ASSERT_EQ(site_.put("DelaySnapTime", c.delay), S_OK);
    start_ = GetTickCount();
    ASSERT_TRUE(site_.call("Snap").as_bool());
    std::size_t prepared = Count("PrepareToSnap");
    DWORD prepared_at = 0;
    std::vector<DWORD> snapped;
    std::size_t seen = 0;
    RunUntil(
        [&] {
          if (Count("PrepareToSnap") > prepared) {
            prepared = Count("PrepareToSnap");
            prepared_at = GetTickCount() - start_;
          }
          for (std::size_t now = Count("SnapInto"); seen < now; ++seen) snapped.push_back(GetTickCount() - start_);
          return false;
        },
        c.snapped_at + 5000);
    EXPECT_EQ(snapped, (std::vector<DWORD>{c.snapped_at})) << c.delay;
    if (c.delay > 1) {
      EXPECT_EQ(prepared_at, c.prepared_at) << c.delay;
    }
    // The sequence ends with its picture.
    DeliverPicture();
    EXPECT_TRUE(TimesOf("SnapInto", 20000).empty()) << c.delay;
    site_.close();
  }
}

TEST_F(ControlSnap, EveryModeButTheNormalNeedsTheControlsWindow) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(2)), S_OK);
  ASSERT_TRUE(DestroyWindow(site_.control_window()));
  device_->ClearCalls();
  EXPECT_FALSE(site_.call("Snap").as_bool());
  RunFor(20000);
  EXPECT_TRUE(device_->Calls().empty());
}

TEST_F(ControlSnap, AMovieSnapRunsThePreview) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(3)), S_OK);
  EXPECT_TRUE(site_.call("Snap").as_bool());
  EXPECT_EQ(Count("StartPreview"), 1u);
  // A recorded preview never times out.
  RunFor(120000);
  EXPECT_FALSE(Fired(kEventPreviewTimeout));
}

TEST_F(ControlSnap, TimeLapseTakesAPictureWhenTheScheduleSaysSo) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(4)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  // Every five minutes by default, found by polling every three seconds.
  const std::vector<DWORD> first = TimesOf("SnapInto", 301000);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_GE(first[0], 300000u);
  EXPECT_LT(first[0], 303000u);
  DeliverPicture();
  start_ = GetTickCount();
  const std::vector<DWORD> second = TimesOf("SnapInto", 310000);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_LE(second[0], 303000u);
}

TEST_F(ControlSnap, ThePreviewStopsAfterItsTimeOutUnlessThatIsZero) {
  struct Case {
    SHORT seconds;
    bool stops;
  };
  for (const Case& c : {Case{3, true}, Case{0, false}}) {
    CreateActive();
    ASSERT_EQ(site_.put("PreviewTimeOut", c.seconds), S_OK);
    ASSERT_TRUE(site_.call("Preview").as_bool());
    EXPECT_EQ(Count("StartPreview"), 1u);
    const std::vector<DWORD> aborts = TimesOf("Abort", 3600000);
    EXPECT_EQ(Fired(kEventPreviewTimeout), c.stops) << c.seconds;
    if (c.stops) {
      ASSERT_EQ(aborts.size(), 1u);
      EXPECT_EQ(aborts[0], 3000u);
    } else {
      EXPECT_TRUE(aborts.empty());
    }
    site_.close();
  }
}

TEST_F(ControlSnap, ATimerThatCannotBeSetEndsTheSequenceWithAnError) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  ASSERT_EQ(TimesOf("SnapInto", 2500).size(), 1u);
  // The window goes while the picture is on its way: the next wait has no timer.
  ASSERT_TRUE(DestroyWindow(site_.control_window()));
  site_.events().clear();
  DeliverPicture();
  EXPECT_EQ(FirstError(), std::make_pair(FTX_CTL_E_CANTSETTIMER, std::u16string(u"Can't Set Timer")));
}

TEST_F(ControlSnap, LosingTheSignalStopsASequenceButNotThePreview) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  device_->Sink()->VideoAvailChanged(FALSE);
  EXPECT_EQ(Count("Abort"), 1u);
  EXPECT_TRUE(TimesOf("SnapInto", 10000).empty());
  site_.close();

  CreateActive();
  ASSERT_TRUE(site_.call("Preview").as_bool());
  device_->Sink()->VideoAvailChanged(FALSE);
  EXPECT_EQ(Count("Abort"), 0u);
  EXPECT_TRUE(Fired(kEventVideoAvailChanged));
}

TEST_F(ControlSnap, VTogglesTheTerminationAndLeavesSVideo) {
  CreateActive();
  ASSERT_EQ(site_.get("Termination").as_long(), 0);
  PressKey('V');
  EXPECT_EQ(site_.get("Termination").as_long(), 1);
  PressKey('V');
  EXPECT_EQ(site_.get("Termination").as_long(), 0);
  ASSERT_EQ(site_.put("Termination", SHORT(2)), S_OK);
  PressKey('V');
  EXPECT_EQ(site_.get("Termination").as_long(), 0);
}

TEST_F(ControlSnap, EscapeStopsAnAutoSequence) {
  CreateActive();
  ASSERT_EQ(site_.put("AutomaticSnapMode", SHORT(1)), S_OK);
  ASSERT_TRUE(site_.call("Snap").as_bool());
  PressKey(VK_ESCAPE);
  EXPECT_EQ(Count("Abort"), 1u);
  EXPECT_TRUE(TimesOf("SnapInto", 10000).empty());
  // Space snaps again.
  PressKey(VK_SPACE);
  EXPECT_EQ(TimesOf("SnapInto", 2500).size(), 1u);
}

}  // namespace
}  // namespace fotrix::test
