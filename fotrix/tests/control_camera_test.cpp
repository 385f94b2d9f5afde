// The capture control over the camera's own device: the PAL build that the build's key file names.
#include <gtest/gtest.h>

#include <string>

#include "control_host.h"
#include "fotrix_test_support.h"

namespace fotrix::test {
namespace {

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
    }
    ControlHost::SetUp();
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

}  // namespace
}  // namespace fotrix::test
