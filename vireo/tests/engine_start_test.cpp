// The engine's start with a kept analysis: the processor's clock and cycle counter measured in
// this machine start are not measured again, and an analysis saved before the clock was kept
// keeps it from that start on.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "base/saved_analysis.h"
#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "engine/commands.h"
#include "log_test_support.h"
#include "support/engine_client.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

// A cycle counter that never moves: a measurement with it fails.
bool StuckCycleRead(std::uint64_t& value, DWORD& exception) {
  exception = 0;
  value = 12345;
  return true;
}

class EngineStartTest : public test::LogTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(g_virtual);
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    LogTest::SetUp();
    if (!CurrentMachineIdentity(running_)) GTEST_SKIP() << "this machine does not tell its start";
    for (int i = 0; i < 3; ++i) {
      ModeResult& mode = ModeResults()[std::size_t(i)];
      mode = EmptyModeResult();
      mode.flags = kModePresent | kModeFast | kModeAccelerated;
      mode.depth = std::uint16_t(i == 0 ? 8 : i == 1 ? 15 : 16);
      mode.modeBits = std::uint16_t(i == 0 ? 8 : 16);
      mode.width = 640;
      mode.height = 480;
      mode.refreshHz = 60;
      mode.measuredRefresh = 60;
    }
    SavedHeader() = {85, running_.system.isWindowsNT, running_.system.osCode};
  }
  void TearDown() override {
    engine::UninitializeAll();
    SetCycleCounterSourceForTesting(nullptr);
    ForgetCpuClockForTesting();
    ClearAnalysis();
    SetAnalysisLoaded(false);
    LogTest::TearDown();
    CoUninitialize();
  }
  // Saves the records with `clock` kept (0: none), then forgets everything in the process as a
  // new process would start.
  void Save(double clock) {
    ForgetCpuClockForTesting();
    KeepCpuClock(clock);
    ASSERT_TRUE(WriteSavedAnalysis());
    ForgetCpuClockForTesting();
    ClearAnalysis();
    SetAnalysisLoaded(false);
  }
  std::filesystem::path SavedFile() const { return folder_ / "vireoState.dat"; }

  MachineIdentity running_;
  HWND client_ = test::MakeClientWindow();
};

// With the cycle counter stuck, a start that tested it would fail (as the next test shows) and
// a measurement of the clock could not give the kept one: the start succeeds with the kept clock.
TEST_F(EngineStartTest, AKeptClockAndItsCycleCounterAreNotMeasuredAgain) {
  Save(1.0e9);
  SetCycleCounterSourceForTesting(&StuckCycleRead);
  const HRESULT started = engine::InitializeAll(client_);
  EXPECT_TRUE(SUCCEEDED(started)) << std::hex << started;
  EXPECT_TRUE(AnalysisLoaded());
  EXPECT_EQ(KnownCpuClock(), 1.0e9);
}

TEST_F(EngineStartTest, WithoutAKeptAnalysisTheCycleCounterIsTested) {
  SetCycleCounterSourceForTesting(&StuckCycleRead);
  EXPECT_EQ(engine::InitializeAll(client_), VIREO_E_NO_RDTSC);
}

TEST_F(EngineStartTest, AnAnalysisSavedWithoutTheClockKeepsItFromItsNextStart) {
  Save(1.0e9);
  std::filesystem::resize_file(SavedFile(), kSavedAnalysisWithoutClockSize);
  ASSERT_TRUE(SUCCEEDED(engine::InitializeAll(client_)));
  const double measured = KnownCpuClock();
  EXPECT_GT(measured, 0.0);
  ASSERT_EQ(std::filesystem::file_size(SavedFile()), kSavedAnalysisFileSize);
  std::vector<std::uint8_t> bytes(kSavedAnalysisFileSize);
  std::ifstream(SavedFile(), std::ios::binary).read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  SavedAnalysisFile contents{};
  ASSERT_TRUE(ParseSavedAnalysis(bytes, contents));
  EXPECT_EQ(contents.cpuClock, measured);
  EXPECT_EQ(contents.modes[2].depth, 16);
}

}  // namespace
}  // namespace vireo
