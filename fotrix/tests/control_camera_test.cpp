// The capture control over the camera's own device: the PAL build that the build's key file names,
// reaching the simulated camera through the driver stand-in as an installed camera would.
#include <algorithm>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "control_host.h"
#include "control_snap_support.h"
#include "fotrix/fotrix_errors.h"
#include "fotrix_test_support.h"
#include "norv/parport_test.h"
#include "server/fotrix_dispids.h"
#include "win/bitmap.h"

namespace fotrix::test {
namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class ControlCamera : public ControlHost {
 protected:
  void SetUp() override {
    static bool prepared = false;
    if (!prepared) {
      prepared = true;
      // The key file first: the install folder of the control's own set-up replaces its "Path".
      LoadKeyFile();
      const std::string regsvr32 = (norv::test::bin_dir() / "regsvr32").string();
      ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / "fotrixp.so").string()}), 0);
      // The device talks to the camera through its driver, which an installed camera has.
      ASSERT_EQ(norv::test::run_tool({regsvr32, "/s", (norv::test::bin_dir() / "ftxthp.so").string()}), 0);
    }
    ControlHost::SetUp();
  }
  void TearDown() override {
    ControlHost::TearDown();
    // With the control gone no port is open, and the next test finds no ports unless it asks.
    norv::parport::choose_for_testing("none");
  }
  bool Fired(DISPID id) {
    for (DISPID fired : site_.events().ids())
      if (fired == id) return true;
    return false;
  }
};

TEST_F(ControlCamera, TheMachinesDefaultBindsThePALBuild) {
  Create();
  EXPECT_EQ(site_.get("VideoFormat").as_string(), "PAL");
  // The device answers for the settings.
  EXPECT_GT(site_.call("GetMaxCropWidth").as_long(), 0);
  EXPECT_EQ(site_.put("ImageWidth", SHORT(320)), S_OK);
  EXPECT_EQ(site_.get("ImageHeight").as_long(), 240);
  // Setting the same format again keeps the device.
  EXPECT_EQ(site_.put("VideoFormat", "PAL"), S_OK);
  EXPECT_EQ(site_.get("ImageWidth").as_long(), 320);
}

TEST_F(ControlCamera, WithoutACameraOnTheSimulatedPortsASnapRaisesHardwareNotFound) {
  ASSERT_TRUE(g_virtual);
  norv::parport::choose_for_testing("sim:camera=0");
  Create();
  EXPECT_FALSE(site_.call("PrepareToSnap").as_bool());
  site_.events().clear();
  EXPECT_FALSE(site_.call("Snap").as_bool());
  // The device reports through its notification window.
  ASSERT_TRUE(RunUntil([&] { return Fired(DISPID_ERROREVENT); }, 5000));
  // Other events may come first (the preview's state, say): the error is found by its id.
  const auto& events = site_.events().events();
  const auto fired = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.id == DISPID_ERROREVENT; });
  ASSERT_NE(fired, events.end());
  const auto& error = fired->arguments;
  ASSERT_GE(error.size(), 3u);
  EXPECT_EQ(error[2].scode, FTX_CTL_E_HARDWARENOTFOUND);
  EXPECT_EQ(std::u16string(error[1].bstrVal), u"Fotrix Hardware Not Found");
}

TEST_F(ControlCamera, ASnapOfTheSimulatedSceneArrivesAsThePicture) {
  ASSERT_TRUE(g_virtual);
  norv::parport::choose_for_testing("sim:camera=1");
  Create();
  EXPECT_EQ(site_.get("LPTPort").as_long(), 1);
  EXPECT_TRUE(site_.call("PrepareToSnap").as_bool());
  EXPECT_TRUE(RunUntil([&] { return Fired(kEventReadyToSnap); }, 5000));
  site_.events().clear();

  ASSERT_TRUE(site_.call("Snap").as_bool());
  ASSERT_TRUE(RunUntil([&] { return Fired(kEventPictureAvailable); }, 60000));
  EXPECT_FALSE(Fired(DISPID_ERROREVENT));
  EXPECT_TRUE(Fired(kEventFieldSnapped));

  // The final picture: 640 x 480, 24 bits, the scene's eight bars from bright to dark.
  const int width = site_.call("GetFinalImageWidth").as_long(), height = site_.call("GetFinalImageHeight").as_long();
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 480);
  const std::size_t stride = std::size_t(DibStride(width, 24));
  const std::vector<std::uint8_t> dib = ReadFinalPicture(site_);
  ASSERT_FALSE(dib.empty());
  const std::uint8_t* row = dib.data() + sizeof(BITMAPINFOHEADER) + stride * std::size_t(height / 2);
  std::vector<int> luma;
  for (int bar = 0; bar < 8; ++bar) {
    const std::uint8_t* p = row + std::size_t((bar * 2 + 1) * width / 16) * 3;
    luma.push_back((p[2] * 299 + p[1] * 587 + p[0] * 114) / 1000);
  }
  for (int bar = 0; bar + 1 < 8; ++bar) EXPECT_GT(luma[bar], luma[bar + 1]) << "bar " << bar;
  EXPECT_GT(luma.front(), 180);
  EXPECT_LT(luma.back(), 60);
}

TEST_F(ControlCamera, ThePreviewOfTheSimulatedCameraDrawsFrameAfterFrameUntilAborted) {
  ASSERT_TRUE(g_virtual);
  norv::parport::choose_for_testing("sim:camera=1");
  Create();
  ASSERT_EQ(site_.put("PreviewTimeOut", SHORT(0)), S_OK);
  ASSERT_TRUE(site_.call("Preview").as_bool());
  int frames = 0;
  ASSERT_TRUE(RunUntil(
      [&] {
        frames = 0;
        for (DISPID id : site_.events().ids()) frames += id == kEventPreviewAvailable ? 1 : 0;
        return frames >= 3;
      },
      60000));
  EXPECT_FALSE(Fired(DISPID_ERROREVENT));
  EXPECT_TRUE(site_.call("Abort").as_bool());
  site_.events().clear();
  RunFor(2000);
  EXPECT_FALSE(Fired(kEventPreviewAvailable));
}

}  // namespace
}  // namespace fotrix::test
