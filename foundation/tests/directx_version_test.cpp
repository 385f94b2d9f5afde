// The DirectX version a program asks for once: the layer's own answer, kept for the process even
// when the libraries change afterwards. The probe's steps are checked with the engine's DirectDraw
// fakes in vireo's display tests.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include "foundation/directx_version.h"
#include "norv/builtin_modules.h"
#include "win/errors.h"
#include "win/user.h"

namespace norv::foundation {
namespace {

TEST(DirectXVersion, TheProcessAnswerIsTheLayersComputedOnce) {
  DWORD version = 0, platform = 0;
  ASSERT_EQ(GetDirectXVersion(version, platform), S_OK);
  EXPECT_EQ(version, 0x600u);
  EXPECT_EQ(platform, 2u);

  norv::builtin::set_export_hidden("DDRAW", "DirectDrawCreate", true);
  version = platform = 0;
  EXPECT_EQ(GetDirectXVersion(version, platform), S_OK);
  EXPECT_EQ(version, 0x600u);
  EXPECT_EQ(platform, 2u);
  norv::builtin::show_all_exports();
}

TEST(DirectXVersion, TheProbeStopsAtTheFirstMissingPiece) {
  struct Case {
    const char* what;
    bool windowsNT4;
    const char* hiddenModule;
    const char* hiddenExport;
    DWORD version;
  };
  const Case cases[] = {
      {"the layer as it is", false, nullptr, nullptr, 0x600},
      {"no DirectDrawCreate", false, "DDRAW", "DirectDrawCreate", 0},
      {"no DirectInputCreateA", false, "DINPUT", "DirectInputCreateA", 0x200},
      {"Windows NT 4", true, nullptr, nullptr, 0x300},
      {"Windows NT 4 without DirectInput", true, "DINPUT", "DirectInputCreateA", 0x200},
  };
  for (const Case& c : cases) {
    if (c.hiddenModule) norv::builtin::set_export_hidden(c.hiddenModule, c.hiddenExport, true);
    DWORD version = 0xFFFF;
    EXPECT_EQ(ProbeDirectXVersion(c.windowsNT4, version), S_OK) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
    norv::builtin::show_all_exports();
  }
}

long MinorFaultsOfThisThread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Every program start probes, and the probe makes a primary surface as large as the desktop: it
// must cost no more than the probe's own calls, not a write over every page of the screen.
TEST(DirectXVersion, TheProbeTouchesNoPageOfThePrimarySurfaceItMakes) {
  DWORD version = 0;
  ASSERT_EQ(ProbeDirectXVersion(false, version), S_OK);  // the libraries and COM come in once
  // The desktop has 32-bit pixels.
  const long screenPages = long(GetSystemMetrics(SM_CXSCREEN)) * GetSystemMetrics(SM_CYSCREEN) * 4 / 4096;
  ASSERT_GT(screenPages, 100);
  const long before = MinorFaultsOfThisThread();
  ASSERT_EQ(ProbeDirectXVersion(false, version), S_OK);
  const long faults = MinorFaultsOfThisThread() - before;
  EXPECT_EQ(version, 0x600u);
  EXPECT_LT(faults, screenPages / 2) << "of " << screenPages << " pages";
}

}  // namespace
}  // namespace norv::foundation
