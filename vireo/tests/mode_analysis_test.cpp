// The display-mode analysis over stated display profiles on the layer's virtual display and clock:
// which records end present, how they rank, and that the report is the same on every run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "analysis/mode_ranking.h"
#include "analysis/modes_callback.h"
#include "base/diagnostics.h"
#include "base/vireo_state.h"
#include "display/cpu_clock.h"
#include "log_test_support.h"
#include "norv/clock.h"
#include "norv/ddraw_test.h"
#include "vireo/vireo_codes.h"
#include "win/ddraw.h"
#include "win/user.h"

namespace vireo {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

struct EnumeratedMode {
  DWORD bits;
  DWORD refresh;  // 0: enumerated without a rate
};

DDSURFACEDESC Describe(const EnumeratedMode& mode) {
  DDSURFACEDESC desc{};
  desc.dwSize = sizeof desc;
  desc.dwFlags = DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT | (mode.refresh ? DDSD_REFRESHRATE : 0);
  desc.dwWidth = 640;
  desc.dwHeight = 480;
  desc.dwRefreshRate = mode.refresh;
  desc.ddpfPixelFormat.dwSize = sizeof(DDPIXELFORMAT);
  desc.ddpfPixelFormat.dwRGBBitCount = mode.bits;
  return desc;
}

class ModeAnalysisTest : public test::LogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    test::LogTest::SetUp();
    ASSERT_EQ(EnsureVireoState(), S_OK);
    ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw_, nullptr), DD_OK);
    ASSERT_EQ(ddraw_->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2_)), S_OK);
  }
  void TearDown() override {
    ddraw2_->Release();
    ddraw_->RestoreDisplayMode();
    ddraw_->Release();
    DestroyVireoState();
    norv::ddraw::clear_injections();
    test::LogTest::TearDown();
  }

  // Runs the analysis over the modes in order, as DirectDraw would enumerate them.
  ModeRecords Analyse(const std::vector<EnumeratedMode>& modes, std::string* report = nullptr) {
    ModeRecords records{EmptyModeResult(), EmptyModeResult(), EmptyModeResult()};
    double maxAllowed = 0;
    ModeAnalysis analysis{ddraw_, ddraw2_, GetDesktopWindow(), {}, &records, &maxAllowed, 0};
    const std::size_t before = Excerpt().size();
    for (const EnumeratedMode& mode : modes) {
      DDSURFACEDESC desc = Describe(mode);
      EXPECT_EQ(ModesCallback(&desc, &analysis), DDENUMRET_OK);
    }
    RankModes(records);
    if (report) *report = Excerpt().substr(before);
    return records;
  }

  IDirectDraw* ddraw_ = nullptr;
  IDirectDraw2* ddraw2_ = nullptr;
};

TEST_F(ModeAnalysisTest, OnlyOneSixteenBitFormatFillsTheSixteenBitRecord) {
  const ModeRecords records = Analyse({{16, 60}});
  EXPECT_FALSE(IsPresent(records[0]));
  EXPECT_FALSE(IsPresent(records[1]));
  ASSERT_TRUE(IsPresent(records[2]));
  EXPECT_EQ(records[2].rank, 1u);
  EXPECT_EQ(records[2].refreshHz, 60u);
  EXPECT_NEAR(records[2].measuredRefresh, 60.0, 0.5);
  EXPECT_EQ(records[2].refreshRating, kRefreshIdeal);
  EXPECT_TRUE(IsAccelerated(records[2]));
  EXPECT_EQ(DepthSupportLine(15, records[1]), "mode_640x480x15 = NOT_SUPPORTED\n");
}

TEST_F(ModeAnalysisTest, SeventyFiveHertzAfterAFastSixtyIsSkipped) {
  std::string report;
  const ModeRecords records = Analyse({{16, 60}, {16, 75}}, &report);
  ASSERT_TRUE(IsPresent(records[2]));
  EXPECT_EQ(records[2].refreshHz, 60u);
  EXPECT_NE(report.find("; Ignoring mode 640x480x16 @ 75Hz due to previous 60Hz success"), std::string::npos) << report;
}

TEST_F(ModeAnalysisTest, NamedModeWithinTwoHertzReplacesAZeroHertzOne) {
  std::string report;
  const ModeRecords records = Analyse({{8, 0}, {8, 60}}, &report);
  ASSERT_TRUE(IsPresent(records[0]));
  EXPECT_EQ(records[0].refreshHz, 60u);
  EXPECT_NE(report.find("MODE_RESULT = OK       ;640x480x8 @ 0="), std::string::npos) << report;
  EXPECT_NE(report.find("MODE_RESULT = OK       ;640x480x8 @ 60="), std::string::npos) << report;
}

TEST_F(ModeAnalysisTest, OldDirectDrawWithoutHardwareBlitsIsRefusedAtVersionOne) {
  norv::ddraw::inject_driver_caps(DDCAPS_BLT | DDCAPS_BLTCOLORFILL, 0);
  std::string report;
  ModeRecords records = Analyse({{8, 60}, {16, 60}}, &report);
  EXPECT_FALSE(RankModes(records));
  EXPECT_NE(report.find("Error: = Emulation not supported with this version of Tellarion"), std::string::npos);
  EXPECT_EQ(records[0].bufferFlags, kBufferHardwareEmulated);
  EXPECT_EQ(FailureSummary(records), "Error: No display modes were analyzed!\n");
}

TEST_F(ModeAnalysisTest, FullAnalysisRunsOnTheVirtualClockAndIsRepeatable) {
  const std::vector<EnumeratedMode> profile{{8, 60}, {8, 75}, {16, 0}, {16, 60}, {16, 85}};
  // Every wait of the analysis is on the virtual timeline, never for real fields: both runs
  // (each measuring the processor clock afresh) take the same time on it, however busy the
  // machine.
  ASSERT_TRUE(norv::clock::is_virtual());
  std::string first, second;
  ForgetCpuClockForTesting();
  const std::int64_t start = norv::clock::now_ns();
  ModeRecords a = Analyse(profile, &first);
  ForgetCpuClockForTesting();
  const std::int64_t middle = norv::clock::now_ns();
  ModeRecords b = Analyse(profile, &second);
  EXPECT_EQ(norv::clock::now_ns() - middle, middle - start);
  EXPECT_EQ(first, second);
  // Building a fade's tables stands the virtual clock still: the set-up is one 3 ms sleep and
  // the wait for the next field, however long the build takes in real time.
  EXPECT_NE(first.find("Cross_Fade_Setup_Duration_16 = 0.017001 sec"), std::string::npos);
  EXPECT_NE(first.find("MODE_RESULT = OK       ;640x480x16 @ 60=60.000Hz"), std::string::npos);
  EXPECT_EQ(0, std::memcmp(&a, &b, sizeof a));
  EXPECT_TRUE(IsPresent(a[0]));
  EXPECT_TRUE(IsPresent(a[2]));
}

}  // namespace
}  // namespace vireo
