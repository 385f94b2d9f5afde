// The saved analysis: written through a temporary file, read back field for field (also by an
// independent Python reader) with the processor clock measured in the same machine start, and
// refused across another system or another machine start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "base/saved_analysis.h"
#include "display/cpu_clock.h"
#include "display/cycle_counter.h"
#include "log_test_support.h"
#include "norv/restart.h"

namespace vireo {
namespace {

using test::LogTest;
using test::WindowsPath;

// Restates the layout without using the C++ structures, so a changed field order or padding shows
// up here. Three records of 216 bytes end at 648, the 16-byte header at 664, the 16-byte boot
// identifier at 680 and the clock, a double, at 688. The "<" means little-endian with no padding
// added. A failed assert gives a nonzero exit code, which the calling test catches.
constexpr const char* kPythonReader = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
assert len(data) == 688, len(data)
mode = '<6I2H3I4d2I4d6d2I6d'
assert struct.calcsize(mode) == 216
for i in range(3):
    f = struct.unpack_from(mode, data, 216 * i)
    print('mode %d size=%d flags=%x failures=%x depth=%d bits=%d %dx%d refresh=%d measured=%.3f rank=%d sleep=%.4f'
          % (i, f[0], f[2], f[3], f[6], f[7], f[8], f[9], f[10], f[12], f[27], f[34]))
maximum, nt, os_code = struct.unpack_from('<dII', data, 648)
print('header max=%.2f nt=%d os=%d' % (maximum, nt, os_code))
print('boot=' + data[664:680].hex())
print('clock=%.1f' % struct.unpack_from('<d', data, 680))
)";

// Bytes climb by 17 and wrap at 256: seed 3 gives 03, 14, 25 and so on in hex. Neighbouring seeds
// differ in each byte, so 3 and 4 stand for two machine starts.
norv::BootIdentifier Boot(std::uint8_t seed) {
  norv::BootIdentifier boot;
  for (std::size_t i = 0; i < boot.size(); ++i) boot[i] = static_cast<std::uint8_t>(seed + 17 * i);
  return boot;
}

// Gives the three shared records different values, so that swapped or repeated records cannot
// compare equal. Refresh rates are 60, 61 and 62, for example, and fade sleeps 0.0125, 0.025 and
// 0.0375. The header describes the same system as Machine(1, 5, ...), the identity most tests
// write with.
void FillAnalysis() {
  for (int i = 0; i < 3; ++i) {
    ModeResult& mode = ModeResults()[static_cast<std::size_t>(i)];
    mode = EmptyModeResult();
    mode.flags = kModePresent | kModeFast | (i == 1 ? kModeAccelerated : 0u);
    mode.failures = i == 0 ? kFailGetCaps : 0u;
    mode.depth = static_cast<std::uint16_t>(i == 0 ? 8 : i == 1 ? 15 : 16);
    mode.modeBits = static_cast<std::uint16_t>(i == 0 ? 8 : 16);
    mode.width = 640;
    mode.height = 480;
    mode.refreshHz = 60u + static_cast<std::uint32_t>(i);
    mode.measuredRefresh = 59.94 + i;
    mode.rank = static_cast<std::uint32_t>(i);
    mode.colorFadeSleep = 0.0125 * (i + 1);
    mode.storeRate8 = 123.5;
  }
  SavedHeader() = {85.5, 1, 5};
}

class SavedAnalysisTest : public LogTest {
 protected:
  std::string Path() const { return WindowsPath(folder_ / "vireoState.dat"); }
  // The boot argument is a seed for Boot, not an identifier.
  MachineIdentity Machine(std::uint32_t nt, std::uint32_t os, std::uint8_t boot) const {
    MachineIdentity identity;
    identity.system = {nt, os};
    identity.boot = Boot(boot);
    return identity;
  }
};

TEST_F(SavedAnalysisTest, WrittenThroughATemporaryFileAndReadBackFieldForField) {
  FillAnalysis();
  ForgetCpuClockForTesting();
  KeepCpuClock(2412345678.0);
  // A copy, because ModeResults() is the live state that is cleared and read back below.
  const std::array<ModeResult, 3> written = ModeResults();
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  EXPECT_EQ(std::filesystem::file_size(folder_ / "vireoState.dat"), 688u);
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder_)) ++files;
  EXPECT_EQ(files, 2u);  // the analysis and the error log; no temporary file is left

  // An independent reader of the layout.
  const auto script = folder_ / "reader.py";
  // The unnamed stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(script) << kPythonReader;
  std::string output;
  ASSERT_EQ(norv::test::run_tool({"/usr/bin/python3", script.string(), (folder_ / "vireoState.dat").string()}, &output),
            0);
  std::string expected;
  for (int i = 0; i < 3; ++i) {
    const ModeResult& m = written[static_cast<std::size_t>(i)];
    char line[256];
    std::snprintf(line, sizeof line,
                  "mode %d size=%u flags=%x failures=%x depth=%u bits=%u %ux%u refresh=%u measured=%.3f rank=%u "
                  "sleep=%.4f\n",
                  i, m.size, m.flags, m.failures, m.depth, m.modeBits, m.width, m.height, m.refreshHz,
                  m.measuredRefresh, m.rank, m.colorFadeSleep);
    expected += line;
  }
  expected += "header max=85.50 nt=1 os=5\nboot=";
  for (std::uint8_t byte : Boot(3)) {
    char hex[3];
    std::snprintf(hex, sizeof hex, "%02x", byte);
    expected += hex;
  }
  EXPECT_EQ(output, expected + "\nclock=2412345678.0\n");

  // Records, loaded flag and clock are all reset first. Whatever the checks below find must then
  // have come from the file.
  ClearAnalysis();
  SetAnalysisLoaded(false);
  ForgetCpuClockForTesting();
  ASSERT_TRUE(ReadSavedAnalysisFrom(Path(), Machine(1, 5, 3)));
  EXPECT_TRUE(AnalysisLoaded());
  EXPECT_EQ(KnownCpuClock(), 2412345678.0);
  // Comparing whole records as bytes also covers the fields that the Python reader does not print.
  for (std::size_t i = 0; i < 3; ++i)
    EXPECT_EQ(std::memcmp(&ModeResults()[i], &written[i], sizeof(ModeResult)), 0) << i;
  EXPECT_EQ(SavedHeader().maxAllowedRefresh, 85.5);
  EXPECT_EQ(SavedHeader().isWindowsNT, 1u);
  EXPECT_EQ(SavedHeader().osCode, 5u);
}

// The clock kept with the analysis is the process's clock: asking for it measures nothing (a
// measurement with a cycle counter that does not move would fail).
bool StuckCycleRead(std::uint64_t& value, DWORD& exception) {
  exception = 0;
  // Two reads are 0 cycles apart, so no speed can be worked out from them.
  value = 12345;
  return true;
}

TEST_F(SavedAnalysisTest, TheKeptClockIsNotMeasuredAgain) {
  FillAnalysis();
  ForgetCpuClockForTesting();
  KeepCpuClock(1.5e9);
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  ForgetCpuClockForTesting();
  ASSERT_TRUE(ReadSavedAnalysisFrom(Path(), Machine(1, 5, 3)));
  // Installed after the read, so the clock can only be answered from the value the file brought
  // back.
  SetCycleCounterSourceForTesting(&StuckCycleRead);
  double clock = 0;
  EXPECT_EQ(CpuClock(clock), S_OK);
  EXPECT_EQ(clock, 1.5e9);
  // The counter source and the clock outlive this test, so both are reset for the tests that
  // follow.
  SetCycleCounterSourceForTesting(nullptr);
  ForgetCpuClockForTesting();
}

// A file written before the clock was kept still holds its analysis; the clock is then unknown.
TEST_F(SavedAnalysisTest, AFileWithoutTheClockStillHoldsItsAnalysis) {
  FillAnalysis();
  const std::array<ModeResult, 3> written = ModeResults();
  ForgetCpuClockForTesting();
  KeepCpuClock(1.5e9);
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  // Cuts the file from 688 to 680 bytes, just before the clock. The boot identifier stays, so the
  // machine start can still be checked.
  std::filesystem::resize_file(folder_ / "vireoState.dat", kSavedAnalysisWithoutClockSize);
  ForgetCpuClockForTesting();
  ClearAnalysis();
  ASSERT_TRUE(ReadSavedAnalysisFrom(Path(), Machine(1, 5, 3)));
  EXPECT_TRUE(AnalysisLoaded());
  EXPECT_EQ(std::memcmp(&ModeResults()[2], &written[2], sizeof(ModeResult)), 0);
  // Zero stands for an unknown clock.
  EXPECT_EQ(KnownCpuClock(), 0.0);
}

// Writing the file also schedules its deletion. Two writes must still give a single deletion in
// the restart report, hence the count of exactly 1.
TEST_F(SavedAnalysisTest, TheNextRestartDeletesIt) {
  FillAnalysis();
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  const norv::restart::RestartReport report = norv::restart::restart_machine();
  EXPECT_TRUE(report.complete);
  EXPECT_EQ(std::count(report.lines.begin(), report.lines.end(), "deleted " + Path()), 1);
  EXPECT_FALSE(std::filesystem::exists(folder_ / "vireoState.dat"));
}

// The two kinds of mismatch end differently. A file from another system stays on disk, while one
// from an earlier machine start is deleted.
TEST_F(SavedAnalysisTest, RefusedAcrossAnotherSystemOrMachineStart) {
  struct Case {
    const char* name;
    MachineIdentity running;
    bool fileRemains;
  };
  const Case cases[] = {
      {"Windows 98", Machine(0, 98, 3), true},
      {"Windows NT 4", Machine(1, 4, 3), true},
      {"another machine start", Machine(1, 5, 4), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillAnalysis();
    // Written anew for each case, since a refusal may have deleted the file.
    ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
    // Set to true beforehand, so the check below proves that a refusal clears the flag.
    SetAnalysisLoaded(true);
    EXPECT_FALSE(ReadSavedAnalysisFrom(Path(), c.running));
    EXPECT_FALSE(AnalysisLoaded());
    for (const ModeResult& mode : ModeResults()) {
      const ModeResult empty = EmptyModeResult();
      EXPECT_EQ(std::memcmp(&mode, &empty, sizeof mode), 0);
    }
    EXPECT_EQ(SavedHeader().osCode, 0u);
    EXPECT_EQ(std::filesystem::exists(folder_ / "vireoState.dat"), c.fileRemains);
  }
  // A file written on Windows 98 is refused on Windows NT 4 as well.
  FillAnalysis();
  // Header and identity both name the older system, and both sides use boot seed 3. The system
  // alone can cause this refusal.
  SavedHeader() = {70, 0, 98};
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(0, 98, 3)));
  EXPECT_FALSE(ReadSavedAnalysisFrom(Path(), Machine(1, 4, 3)));
}

TEST_F(SavedAnalysisTest, DamagedOrMissingFilesAreRefused) {
  FillAnalysis();
  ForgetCpuClockForTesting();
  KeepCpuClock(1.5e9);
  ASSERT_TRUE(WriteSavedAnalysisTo(Path(), Machine(1, 5, 3)));
  std::vector<char> bytes(688);
  std::ifstream(folder_ / "vireoState.dat", std::ios::binary).read(bytes.data(), 688);
  struct Case {
    const char* name;
    std::size_t length;
    // An index of 9999 lies beyond each length in the table, so those cases change the length
    // only.
    std::size_t poke;  // a byte set to 0xFF, or past the end for none
  };
  // The accepted lengths are 680 and 688, and the table probes around them. Offset 216 is the
  // first byte of the second record, where its size is stored. Offset 687 is the top byte of the
  // little-endian clock: 1.5e9 has 0x41 there, and 0xFF turns it into a huge negative number that
  // is still finite, so a test for infinity or NaN would not catch it.
  const Case cases[] = {
      {"the layout without its machine start", 664, 9999},
      {"one byte short", 687, 9999},
      {"one byte long", 689, 9999},
      {"one byte past the layout without the clock", 681, 9999},
      {"empty", 0, 9999},
      {"a record's size word", 688, 216},
      {"a negative clock", 688, 687},  // its sign bit set
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<char> damaged = bytes;
    damaged.resize(c.length, 0);
    if (c.poke < damaged.size()) damaged[c.poke] = static_cast<char>(0xFF);
    std::ofstream(folder_ / "vireoState.dat", std::ios::binary | std::ios::trunc).write(damaged.data(),
                                                                                      static_cast<long>(damaged.size()));
    // Filled again so that the zero flags checked below show that the refusal emptied the records.
    FillAnalysis();
    EXPECT_FALSE(ReadSavedAnalysisFrom(Path(), Machine(1, 5, 3)));
    EXPECT_EQ(ModeResults()[0].flags, 0u);
  }
  std::filesystem::remove(folder_ / "vireoState.dat");
  EXPECT_FALSE(ReadSavedAnalysisFrom(Path(), Machine(1, 5, 3)));
}

// Uses the calls without a path or identity, which work on the log folder and the real machine. It
// is skipped where the machine start cannot be determined.
TEST_F(SavedAnalysisTest, RoundTripOnTheRunningMachine) {
  MachineIdentity running;
  if (!CurrentMachineIdentity(running)) GTEST_SKIP() << "this machine does not tell its start";
  EXPECT_EQ(running.system.isWindowsNT, 1u);
  FillAnalysis();
  ASSERT_TRUE(WriteSavedAnalysis());
  EXPECT_EQ(SavedAnalysisPath(), LogFolder() + "vireoState.dat");
  ClearAnalysis();
  ASSERT_TRUE(ReadSavedAnalysis());
  EXPECT_EQ(ModeResults()[2].depth, 16);
  EXPECT_TRUE(PrintingEnabled());
  // Nothing of the check reached the log.
  EXPECT_EQ(test::FileText(folder_ / "vireoErr.txt"), "\r\n[vireoErr.txt:]\r\n");
}

}  // namespace
}  // namespace vireo
