// Snapping with the control's own UI shown, over the stand-in device: the device only acquires,
// the control takes the raw frame, has it processed into its own image buffer and keeps that
// buffer when the picture arrives.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "control_snap_support.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class ControlSnapUi : public SnapFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    SnapFixture::SetUp();
    InstallBuildPanels();
  }
};

TEST_F(ControlSnapUi, WithTheUIShownTheControlProcessesTheRawFrameIntoItsOwnBuffer) {
  // Not in place: the frame then has no owner in the site.
  Create();
  device_ = LastFakeDevice();
  ASSERT_TRUE(device_);
  ASSERT_TRUE(site_.call("ShowUI", {Value(true)}).as_bool());
  device_->ClearCalls();
  ASSERT_TRUE(site_.call("Snap").as_bool());
  EXPECT_EQ(Count("Snap"), 1u);
  EXPECT_EQ(Count("SnapInto"), 0u);

  device_->Sink()->DataAvailable();
  EXPECT_EQ(Count("GetRawData"), 1u);
  EXPECT_EQ(Count("SetImageBuffer"), 1u);
  EXPECT_EQ(Count("Process"), 1u);
  // Only a snap-only snap tells the container of the raw frame.
  EXPECT_FALSE(Fired(kEventDataAvailable));

  DeliverPicture();
  EXPECT_TRUE(Fired(kEventPictureAvailable));
  EXPECT_EQ(Count("FreeImageBuffer"), 0u);
  // A snap-only snap is refused while the UI shows.
  EXPECT_FALSE(site_.call("SnapOnly").as_bool());
  // The sequence has ended: the next snap goes to the device again.
  device_->ClearCalls();
  ASSERT_TRUE(site_.call("Snap").as_bool());
  EXPECT_EQ(Count("Snap"), 1u);
}

}  // namespace
}  // namespace fotrix::test
