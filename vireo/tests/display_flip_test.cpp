// Flips, waits and their tolerances, refresh measurement and play flips on the headless display
// and the virtual clock: each display profile (refresh rate, injected busy answers, flips that do
// not wait for the retrace) has one exact answer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/engine_palette.h"
#include "base/vireo_state.h"
#include "display/cpu_clock.h"
#include "display/flip_tolerances.h"
#include "display/flip_wait.h"
#include "display/palette_port.h"
#include "display/refresh.h"
#include "display/surfaces.h"
#include "display/windows_identity.h"
#include "log_test_support.h"
#include "norv/clock.h"
#include "norv/ddraw_test.h"
#include "support/play_screen.h"
#include "support/wrapped_direct_draw.h"
#include "vireo/vireo_codes.h"

namespace vireo {
namespace {

// Runs before main, so the environment is set before any test touches the clock or the display.
// The variable holds whether setting the clock worked.
const bool g_virtual = [] {
  setenv("NORV_REFRESH_RATES", "60,75,85,100,120,200", 1);
  return setenv("NORV_CLOCK", "virtual", 1) == 0;
}();

// Times in these tests are nanoseconds; this is one millisecond.
constexpr std::int64_t kMs = 1'000'000;

// Tolerances, last flip time, injected answers, Windows identity and port writer are shared by the
// whole process, so each test starts from defaults and puts them back.
class FlipTest : public test::LogTest {
 protected:
  void SetUp() override {
    // The exact times below hold on the virtual clock alone. A fatal failure here keeps the test
    // body from running on a real one.
    ASSERT_TRUE(g_virtual && norv::clock::is_virtual());
    test::LogTest::SetUp();
    SetTolerances(FlipTolerances{});
    // Play flips are spaced from the last flip, so a time left by another test could delay the
    // first one.
    SetLastFlipTime(0);
  }
  void TearDown() override {
    norv::ddraw::clear_injections();
    SetTolerances(FlipTolerances{});
    SetWindowsIdentityForTesting(std::nullopt);
    SetPortWriterForTesting(nullptr);
    test::LogTest::TearDown();
  }
};

// So many busy answers that no wait in these tests uses them up. The table below also compares
// against it to recognise a display that stays busy.
constexpr int kForever = 1 << 30;

TEST_F(FlipTest, AnalysisTestsClearTheTolerancesTheDisplayFailsAndEndAtTheirDeadline) {
  using norv::ddraw::Busy;
  struct Case {
    const char* what;
    Busy operation;
    HRESULT answer;
    int count;
    // One signature for the four analysis tests, so that a table row can name its test; the source
    // surface matters to the blit test alone.
    HRESULT (*test)(IDirectDrawSurface* primary, IDirectDrawSurface* source);
    // A pointer to member lets each row name the one flag that its failure must clear.
    bool FlipTolerances::*cleared;  // null: nothing is cleared
    std::int64_t longestNs;
  };
  // These lambdas capture nothing, which is what lets them convert to the plain function pointer
  // of the table.
  auto flip = [](IDirectDrawSurface* p, IDirectDrawSurface*) { return TestSafeFlip(p); };
  auto status = [](IDirectDrawSurface* p, IDirectDrawSurface*) { return TestFlipStatus(p); };
  auto blank = [](IDirectDrawSurface* p, IDirectDrawSurface*) { return TestVerticalBlank(p); };
  auto blits = [](IDirectDrawSurface* p, IDirectDrawSurface* s) { return TestSafeWait4Blits(p, s); };
  // The time limits leave room for whole fields: at 60 Hz a field is 16.7 ms, so 17, 35 and 105 ms
  // cover one, two and six of them.
  const Case cases[] = {
      {"flip answers at once", Busy::flip, DD_OK, 0, flip, nullptr, 17 * kMs},
      {"flip busy a while", Busy::flip, DDERR_SURFACEBUSY, 3, flip, nullptr, 17 * kMs},
      {"flip always busy", Busy::flip, DDERR_SURFACEBUSY, kForever, flip, &FlipTolerances::flipBusyOk, 35 * kMs},
      {"flip always drawing", Busy::flip, DDERR_WASSTILLDRAWING, kForever, flip, &FlipTolerances::flipStillDrawingOk,
       35 * kMs},
      {"flip status always busy", Busy::flip_status, DDERR_SURFACEBUSY, kForever, status,
       &FlipTolerances::flipStatusBusyOk, 35 * kMs},
      {"flip status always drawing", Busy::flip_status, DDERR_WASSTILLDRAWING, kForever, status,
       &FlipTolerances::flipStatusStillDrawingOk, 35 * kMs},
      {"vertical blank always busy", Busy::vertical_blank, DDERR_WASSTILLDRAWING, kForever, blank,
       &FlipTolerances::vblankWaitOk, 35 * kMs},
      {"vertical blank failing", Busy::vertical_blank, DDERR_GENERIC, 1, blank, &FlipTolerances::vblankWaitOk, kMs},
      {"blit done always busy", Busy::blt_done, DDERR_SURFACEBUSY, kForever, blits, &FlipTolerances::bltDoneBusyOk,
       105 * kMs},
      {"blit done always drawing", Busy::blt_done, DDERR_WASSTILLDRAWING, kForever, blits,
       &FlipTolerances::bltDoneStillDrawingOk, 105 * kMs},
      {"can blit always busy", Busy::can_blt, DDERR_SURFACEBUSY, kForever, blits, &FlipTolerances::canBltBusyOk,
       105 * kMs},
      {"can blit always drawing", Busy::can_blt, DDERR_WASSTILLDRAWING, kForever, blits,
       &FlipTolerances::canBltStillDrawingOk, 105 * kMs},
  };
  test::PlayScreen screen(16);
  IDirectDrawSurface* source = nullptr;
  ASSERT_EQ(CreateSystemSurface(screen.ddraw(), &source), S_OK);
  for (const Case& c : cases) {
    SetTolerances(FlipTolerances{});
    // The first row has a count of 0 and runs against the display as it is.
    if (c.count) norv::ddraw::inject_busy(c.operation, c.answer, c.count);
    const std::int64_t start = norv::clock::now_ns();
    const HRESULT hr = c.test(screen.primary(), source);
    EXPECT_LE(norv::clock::now_ns() - start, c.longestNs) << c.what;
    // Three busy answers are waited out and end in DD_OK. An endless busy answer or a real failure
    // comes back as it was given.
    EXPECT_EQ(hr, c.count == kForever || c.answer == DDERR_GENERIC ? c.answer : DD_OK) << c.what;
    FlipTolerances expected;
    if (c.cleared) expected.*c.cleared = false;
    const FlipTolerances learned = CurrentTolerances();
    // Comparing the whole record also catches a flag that was cleared without cause.
    EXPECT_EQ(std::memcmp(&learned, &expected, sizeof learned), 0) << c.what;
    // Endless answers would otherwise carry over into the next row.
    norv::ddraw::clear_injections();
  }
  // Any other failure of a flip clears both of its flags.
  SetTolerances(FlipTolerances{});
  // One failure that is neither busy nor still drawing says nothing about which retry is usable,
  // so both flags go.
  norv::ddraw::inject_busy(norv::ddraw::Busy::flip, DDERR_GENERIC, 1);
  EXPECT_EQ(TestSafeFlip(screen.primary()), DDERR_GENERIC);
  EXPECT_FALSE(CurrentTolerances().flipBusyOk);
  EXPECT_FALSE(CurrentTolerances().flipStillDrawingOk);
  source->Release();
}

TEST_F(FlipTest, PlayWaitsRetryOnlyWhatTheModeAllowsAndNeverPastTheirBound) {
  test::PlayScreen screen(16);
  using norv::ddraw::Busy;
  // Allowed to retry: still busy at the bound, a third of a second later.
  norv::ddraw::inject_busy(Busy::flip, DDERR_SURFACEBUSY, kForever);
  std::int64_t start = norv::clock::now_ns();
  EXPECT_EQ(FlipWithWaits(screen.primary()), DDERR_SURFACEBUSY);
  std::int64_t took = norv::clock::now_ns() - start;
  // The lower limit shows that retries go on up to the bound, the upper one that the last retry
  // passes it by no more than a millisecond.
  EXPECT_GE(took, 333 * kMs);
  EXPECT_LE(took, 334 * kMs);
  // Not allowed: the busy answer counts as done at once.
  FlipTolerances t;
  // The injected busy answers are still active, so the DD_OK below comes from the changed
  // tolerance and not from the display.
  t.flipBusyOk = false;
  SetTolerances(t);
  start = norv::clock::now_ns();
  EXPECT_EQ(FlipWithWaits(screen.primary()), DD_OK);
  EXPECT_LT(norv::clock::now_ns() - start, kMs);
  norv::ddraw::clear_injections();

  norv::ddraw::inject_busy(Busy::blt_done, DDERR_WASSTILLDRAWING, kForever);
  start = norv::clock::now_ns();
  EXPECT_EQ(WaitForBlits(screen.back()), DDERR_WASSTILLDRAWING);
  took = norv::clock::now_ns() - start;
  // Blits have a longer bound than flips: half a second instead of a third.
  EXPECT_GE(took, 500 * kMs);
  EXPECT_LE(took, 501 * kMs);
  norv::ddraw::clear_injections();

  // Without vertical-blank waits the wait returns at once.
  t = FlipTolerances{};
  t.vblankWaitOk = false;
  SetTolerances(t);
  start = norv::clock::now_ns();
  EXPECT_EQ(WaitForVerticalBlank(screen.primary()), S_OK);
  // Exact equality, so the call may not wait even a nanosecond.
  EXPECT_EQ(norv::clock::now_ns(), start);
}

TEST_F(FlipTest, TolerancesTravelInTheModeRecord) {
  FlipTolerances t;
  t.flipStillDrawingOk = false;
  t.vblankWaitOk = false;
  t.canBltBusyOk = false;
  ModeResult mode = EmptyModeResult();
  // One flag here has nothing to do with tolerances and must survive; the other contradicts the
  // record being stored and must be cleared. Merely adding bits would fail the second check.
  mode.flags = kModePresent | kModeFlipStillDrawingOk;
  StoreTolerances(t, mode);
  EXPECT_EQ(mode.flags & kModePresent, kModePresent);
  EXPECT_EQ(mode.flags & (kModeFlipStillDrawingOk | kModeVblankWaitOk | kModeCanBltBusyOk), 0u);
  // The synced flip tolerance keeps its default, which is on, so its bit must be added to a mode
  // that lacked it.
  EXPECT_NE(mode.flags & kModeSyncedFlip, 0u);
  const FlipTolerances back = TolerancesOfMode(mode);
  EXPECT_EQ(std::memcmp(&back, &t, sizeof t), 0);
}

// ---- Refresh measurement --------------------------------------------------------------------

// A display whose flips do not wait for the retrace: they come back at once.
test::WrappedSurface* ImmediatePrimary(IDirectDrawSurface* primary) {
  auto* wrapped = new test::WrappedSurface(primary, {});
  // The hook answers in place of the real flip and lets no time pass, so such flips cannot be used
  // to time a field. The caller releases the wrapper.
  wrapped->flip = [](IDirectDrawSurface*, DWORD) { return DD_OK; };
  return wrapped;
}

TEST_F(FlipTest, RefreshMeasurementGivesEachProfilesRateExactly) {
  // Rates whose six fields are whole nanoseconds come out exactly; others (85 Hz) within the
  // timeline's nanosecond.
  for (DWORD rate : {60u, 75u, 85u, 100u, 120u}) {
    for (bool synced : {true, false}) {
      test::PlayScreen screen(16, rate);
      // Flips in step with the retrace are measured by flipping; a display whose flips do not
      // wait is measured by its blanks.
      IDirectDrawSurface* primary = synced ? screen.primary() : ImmediatePrimary(screen.primary());
      double cyclesPerField = 0, hertz = 0;
      // Goes in as the way of flipping to assume and comes back as the one found; here the two
      // must agree.
      bool syncedFlip = synced;
      ASSERT_EQ(GetRefreshRate(primary, cyclesPerField, hertz, syncedFlip), S_OK) << rate;
      // Six fields at 75 Hz take exactly 80,000,000 ns, but at 85 Hz they take 70,588,235.29 ns,
      // which the timeline has to round.
      if (rate == 85) {
        EXPECT_NEAR(hertz, 85.0, 1e-6) << (synced ? " by flips" : " by blanks");
      } else {
        EXPECT_DOUBLE_EQ(hertz, double(rate)) << rate << (synced ? " by flips" : " by blanks");
      }
      // The virtual clock counts one cycle per nanosecond, so a 60 Hz field is about 16,666,667
      // cycles.
      EXPECT_NEAR(cyclesPerField, 1e9 / rate, 1.0) << rate;
      EXPECT_EQ(syncedFlip, synced);
      EXPECT_EQ(CheckRefresh(primary, cyclesPerField), S_OK) << rate;
      // A field length half as long again, or three tenths too short as in the next check, must
      // not pass for the display's own.
      EXPECT_EQ(CheckRefresh(primary, cyclesPerField * 1.5), E_FAIL) << rate;
      EXPECT_EQ(CheckRefresh(primary, cyclesPerField * 0.7), E_FAIL) << rate;
      // The wrapper belongs to this loop; the plain primary belongs to the screen and is not
      // released here.
      if (!synced) primary->Release();
    }
  }
}

TEST_F(FlipTest, FlipsThatComeBackLateDoNotLengthenTheField) {
  for (bool synced : {true, false}) {
    test::PlayScreen screen(16, 60);
    // Every third flip comes back two and a half fields late: the six steps take eleven fields,
    // which the display's own blanks count (to the timeline's nanosecond).
    test::WrappedSurface* primary = test::LateFlipPrimary(screen.primary(), 3, 42 * kMs);
    double cyclesPerField = 0, hertz = 0;
    bool syncedFlip = synced;
    ASSERT_EQ(GetRefreshRate(primary, cyclesPerField, hertz, syncedFlip), S_OK);
    // Dividing eleven fields by the six steps would give about 32.7 Hz; the measurement must still
    // find 60.
    EXPECT_NEAR(hertz, 60.0, 1e-6) << (synced ? "by flips" : "by blanks");
    EXPECT_NEAR(cyclesPerField, 1e9 / 60, 1.0);
    EXPECT_EQ(syncedFlip, synced);
    primary->Release();
  }
}

// A primary whose flips come back every 5 ms without waiting for the retrace.
test::WrappedSurface* UnsyncedPrimary(IDirectDrawSurface* primary) {
  auto* wrapped = new test::WrappedSurface(primary, {});
  wrapped->flip = [](IDirectDrawSurface*, DWORD) {
    const std::int64_t period = 5 * kMs;
    // Sleeps to the next multiple of 5 ms: from 12 ms to 15, and from exactly 15 to 20, so time
    // moves on with each flip.
    norv::clock::sleep_until_ns((norv::clock::now_ns() / period + 1) * period);
    return DD_OK;
  };
  return wrapped;
}

TEST_F(FlipTest, FlipsFasterThanAnyScreenSwitchToWaitingForTheBlank) {
  test::PlayScreen screen(16, 60);
  test::WrappedSurface* primary = UnsyncedPrimary(screen.primary());
  double cyclesPerField = 0, hertz = 0;
  // Starts as synchronised, so the change to false below is the measurement's own finding.
  bool syncedFlip = true;
  ASSERT_EQ(GetRefreshRate(primary, cyclesPerField, hertz, syncedFlip), S_OK);
  EXPECT_FALSE(syncedFlip);
  // The rate now comes from the blanks, which still follow the 60 Hz screen, while the log names
  // the 200 Hz that flips every 5 ms suggest.
  EXPECT_DOUBLE_EQ(hertz, 60.0);
  EXPECT_NE(Excerpt().find(test::Crlf("\n; Detected 200Hz refresh rate, so switching to non-standard Flipping mode!!\n\n")),
            std::string::npos)
      << Excerpt();

  // With no blank to wait for either, no rate can be told.
  FlipTolerances t;
  t.vblankWaitOk = false;
  SetTolerances(t);
  // Flips are too fast to measure and waiting for blanks is switched off, so both ways are closed
  // and the call fails with its own code.
  EXPECT_EQ(GetRefreshRate(primary, cyclesPerField, hertz, syncedFlip), VIREO_E_REFRESH_RATE);
  EXPECT_NE(Excerpt().find(test::Crlf("Error: = Unable to determine monitors refresh rate\n")), std::string::npos);
  primary->Release();
}

// ---- Play flips -----------------------------------------------------------------------------

TEST_F(FlipTest, PlayFlipsKeepTheirSpacingAndReportTheirTime) {
  test::PlayScreen screen(16, 60);
  const double cyclesPerField = 1e9 / 60;
  std::uint64_t first = 0, second = 0, third = 0;
  // A spacing of 0 asks for no minimum distance, so this flip takes the next field.
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipReportTime, 0, cyclesPerField, &first), S_OK);
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipReportTime, 0, cyclesPerField, &second), S_OK);
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipReportTime, 2, cyclesPerField, &third), S_OK);
  // The reported time is also the stored one that later flips are spaced from.
  EXPECT_EQ(LastFlipTime(), third);
  // The next field, then at least 2.2 fields later: the third field.
  EXPECT_NEAR(double(second - first), cyclesPerField, 1000);
  // Flips land on field edges, so a minimum of 2.2 fields rounds up to 3. The tolerance of 1000
  // cycles is a microsecond.
  EXPECT_NEAR(double(third - second), 3 * cyclesPerField, 1000);
  // By blanks when flips are not synchronised.
  FlipTolerances t;
  t.syncedFlip = false;
  SetTolerances(t);
  std::uint64_t fourth = 0;
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipReportTime, 0, cyclesPerField, &fourth), S_OK);
  EXPECT_NEAR(double(fourth - third), 2 * cyclesPerField, 1000);  // a blank, then the flip's own
}

TEST_F(FlipTest, TheMarkerBarIsOnTheShownPicture) {
  test::PlayScreen screen(16, 60);
  // Black to begin with, so that white pixels can come from nothing but the marker bar.
  ASSERT_EQ(ClearToBlack(screen.back()), S_OK);
  // Without the report flag the time pointer may be null, and a spacing of 0 makes no use of the
  // field length.
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipMarkerBar, 0, 0, nullptr), S_OK);
  SurfaceFacts facts;
  // The primary is examined after the flip, so the bar must have been drawn on the picture that
  // was about to be shown.
  ASSERT_EQ(GetSurfaceFacts(screen.primary(), facts), S_OK);
  // Reads one 16-bit pixel of row 100. Rows are pitch bytes apart, which need not equal the width
  // times two.
  auto at = [&](int x) {
    std::uint16_t v = 0;
    std::memcpy(&v, facts.memory + 100 * std::size_t(facts.pitch) + std::size_t(x) * 2, 2);
    return v;
  };
  // The bar covers columns 320 to 323; the two outer checks pin its edges.
  EXPECT_EQ(at(319), 0);
  EXPECT_EQ(at(320), 0xFFFF);
  EXPECT_EQ(at(323), 0xFFFF);
  EXPECT_EQ(at(324), 0);
}

// Global because the port writer is a plain function pointer and cannot carry a vector with it.
std::vector<std::pair<std::uint16_t, std::uint8_t>> g_portWrites;
void RecordPort(std::uint16_t port, std::uint8_t value) { g_portWrites.emplace_back(port, value); }

TEST_F(FlipTest, ColourZeroGoesRedThroughThePortsOnlyOnWindows9x) {
  // The debug setting lives in the engine state, so the state must exist before the next line
  // writes to it.
  ASSERT_EQ(EnsureVireoState(), S_OK);
  GetVireoState()->debugFlipViaColor0 = 1;
  SetPortWriterForTesting(&RecordPort);
  test::PlayScreen screen(16, 60);
  using Writes = std::vector<std::pair<std::uint16_t, std::uint8_t>>;

  g_portWrites.clear();
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipMarkColour0, 0, 0, nullptr), S_OK);
  EXPECT_EQ(g_portWrites, Writes{});  // Windows NT: no port access

  // From here on the engine believes it runs on Windows 9x, and the same flip must now reach the
  // ports.
  SetWindowsIdentityForTesting(SystemIdentity{0, 98});
  ASSERT_EQ(PlayFlip(screen.primary(), kPlayFlipMarkColour0, 0, 0, nullptr), S_OK);
  // Each group of four sends the palette index to 0x3C8 and then red, green and blue to 0x3C9. The
  // first group makes colour 0 red, the second makes it black again.
  const Writes expected{{0x3C8, 0}, {0x3C9, 255}, {0x3C9, 0}, {0x3C9, 0},
                        {0x3C8, 0}, {0x3C9, 0},   {0x3C9, 0}, {0x3C9, 0}};
  EXPECT_EQ(g_portWrites, expected);
  // At 8 bits the index is black's.
  g_portWrites.clear();
  // The palette may be null because this way goes through the ports and does not use it.
  MarkFlipColour0(1, 8, nullptr, 1, 2, 3);
  EXPECT_EQ(g_portWrites, (Writes{{0x3C8, NearestPaletteIndex(0)}, {0x3C9, 1}, {0x3C9, 2}, {0x3C9, 3}}));
  // The setting is put back before the state is destroyed, as the pointer is of no use afterwards.
  GetVireoState()->debugFlipViaColor0 = 0;
  DestroyVireoState();
}

// A palette that keeps every entry it is given.
class RecordingPalette final : public IDirectDrawPalette {
 public:
  std::vector<std::pair<DWORD, PALETTEENTRY>> set;
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The palette lives on the test's stack, so the count is fixed and Release deletes nothing.
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetCaps(LPDWORD) override { return DDERR_UNSUPPORTED; }
  HRESULT GetEntries(DWORD, DWORD, DWORD, LPPALETTEENTRY) override { return DDERR_UNSUPPORTED; }
  HRESULT Initialize(IDirectDraw*, DWORD, LPPALETTEENTRY) override { return DDERR_UNSUPPORTED; }
  HRESULT SetEntries(DWORD flags, DWORD start, DWORD count, LPPALETTEENTRY entries) override {
    EXPECT_EQ(flags, 0u);
    // Each entry is kept with its absolute index, so the test can see which colour was changed as
    // well as its new value.
    for (DWORD i = 0; i < count; ++i) set.emplace_back(start + i, entries[i]);
    return DD_OK;
  }
};

TEST_F(FlipTest, ColourZeroThroughThePlayPaletteOnAnySystem) {
  RecordingPalette palette;
  // No Windows identity is set in this test, unlike the port test: the palette way does not ask
  // for one.
  MarkFlipColour0(2, 8, &palette, 255, 0, 0);
  MarkFlipColour0(2, 16, &palette, 0, 0, 0);
  MarkFlipColour0(3, 8, &palette, 9, 9, 9);  // other values do nothing
  // Two entries for three calls show that the value 3 was ignored. The check is fatal because the
  // lines below index both entries.
  ASSERT_EQ(palette.set.size(), 2u);
  EXPECT_EQ(palette.set[0].first, DWORD(NearestPaletteIndex(0)));
  EXPECT_EQ(palette.set[0].second.peRed, 255);
  EXPECT_EQ(palette.set[0].second.peFlags, 0);
  // At 16 bits the entry is plain index 0, while at 8 bits it is the one nearest to black.
  EXPECT_EQ(palette.set[1].first, 0u);
  EXPECT_EQ(palette.set[1].second.peRed, 0);
}

}  // namespace
}  // namespace vireo
