// Display facts, the DirectX version probe, the lost-surface-tolerant calls and the surfaces of
// play, on the headless display and the virtual clock, each scenario with the display's answers
// stated.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>

#include "base/colour_kernels.h"
#include "base/engine_palette.h"
#include "base/vireo_state.h"
#include "display/benchmarks.h"
#include "display/directx_version.h"
#include "display/display_facts.h"
#include "display/pixels.h"
#include "display/surface_calls.h"
#include "display/surfaces.h"
#include "log_test_support.h"
#include "norv/builtin_modules.h"
#include "norv/ddraw_test.h"
#include "support/play_screen.h"
#include "support/wrapped_direct_draw.h"
#include "vireo/vireo_codes.h"
#include "win/com.h"

namespace vireo {
namespace {

// Bends the answers of a headless DirectDraw and compares the display code's results, pixels and
// log text with stated values. Driver facts are changed by injection, while failing calls and
// hidden interfaces come from a wrapper around the real object. The initializer here sets
// NORV_CLOCK while static objects are built, so the clock is chosen before a test body runs, and
// the fixture asserts that this worked. Injections and hidden exports belong to no object of a
// test, so the fixture undoes them after each one; two of the tables also undo them between their
// rows.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

class DisplayTest : public test::LogTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so nothing below is measured
    // without the virtual clock having been requested.
    ASSERT_TRUE(g_virtual);
    test::LogTest::SetUp();
  }
  void TearDown() override {
    // Undone here rather than in the test bodies, because a failed ASSERT leaves a body early and
    // the next test would then meet the changed display.
    norv::ddraw::clear_injections();
    norv::builtin::show_all_exports();
    test::LogTest::TearDown();
  }
};

// Value-initialization leaves the fields not named here at zero, so a test states only the flags,
// the bit count and the three masks.
DDPIXELFORMAT Format(DWORD flags, DWORD bits, DWORD red, DWORD green, DWORD blue) {
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  format.dwFlags = flags;
  format.dwRGBBitCount = bits;
  format.dwRBitMask = red;
  format.dwGBitMask = green;
  format.dwBBitMask = blue;
  return format;
}

// A depth of 0 in the table marks a refusal: those rows expect VIREO_E_PIXEL_FORMAT and a depth
// written as 0. The two 16-bit layouts are told apart by their masks alone: 0x7C00/0x03E0/0x001F
// has five bits for each colour and gives 15, while 0xF800/0x07E0/0x001F has six for green and
// gives 16. The 24 and 32 bit rows with red and blue exchanged are errors.
TEST_F(DisplayTest, PixelFormatsGiveTheirDepthOrTheFormatErrorWithTheMasks) {
  struct Case {
    DDPIXELFORMAT format;
    int depth;
    // Text the excerpt must begin with. A row with an empty text has its log left unchecked.
    const char* log;
  };
  const Case cases[] = {
      {Format(DDPF_RGB | DDPF_PALETTEINDEXED8, 8, 0, 0, 0), 8, ""},
      {Format(DDPF_RGB, 8, 0, 0, 0), 0, "Error: = 256 color format does not support indexed palette\n"},
      {Format(DDPF_RGB, 16, 0x7C00, 0x03E0, 0x001F), 15, ""},
      {Format(DDPF_RGB, 16, 0xF800, 0x07E0, 0x001F), 16, ""},
      {Format(DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F), 0,
       "Error: = Non-standard HiColor pixel format\n   red_mask  =$00000f00\n   green_mask=$000000f0\n"
       "   blue_mask =$0000000f\n"},
      {Format(DDPF_RGB, 24, 0xFF0000, 0xFF00, 0xFF), 24, ""},
      {Format(DDPF_RGB, 32, 0xFF0000, 0xFF00, 0xFF), 32, ""},
      {Format(DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000), 0,
       "Error: = Non-standard 32 bit pixel format\n   red_mask  =$000000ff\n   green_mask=$0000ff00\n"
       "   blue_mask =$00ff0000\n"},
      {Format(DDPF_RGB, 24, 0xFF, 0xFF00, 0xFF0000), 0, "Error: = Non-standard 24 bit pixel format\n"},
      {Format(DDPF_RGB, 4, 0, 0, 0), 0, "Error: = Unsupported pixel depth = 4\n"},
  };
  for (const Case& c : cases) {
    // Restarting the base fixture for each row lets that row's message be expected at the very
    // start of the excerpt. The base is named explicitly, so the injections and exports of
    // DisplayTest are not touched.
    test::LogTest::TearDown();
    test::LogTest::SetUp();
    // Starts at a value no row expects, so a call that never writes the depth fails the comparison
    // even where 0 is expected.
    int depth = -1;
    const HRESULT hr = PixelDepthOf(c.format, depth);
    EXPECT_EQ(hr, c.depth ? S_OK : VIREO_E_PIXEL_FORMAT) << c.format.dwRGBBitCount;
    EXPECT_EQ(depth, c.depth);
    if (*c.log) {
      // Position 0 demands that the message comes first but leaves open what follows it, so a row
      // may give only the opening line.
      EXPECT_EQ(Excerpt().find(test::Crlf(c.log)), 0u) << Excerpt();
    }
  }
}

// Card and emulation are changed by separate means, so each can lack a feature alone. Blitting
// missing on the card gives the warning VIREO_W_DISPLAY_EMULATED, missing on both it gives
// VIREO_E_NO_BLIT, and missing only in the emulation it does no harm. Colour filling follows the
// same pattern for its first two cases.
TEST_F(DisplayTest, HardwareCheckFollowsTheCardsAndTheEmulationsCapabilities) {
  struct Case {
    DWORD driverRemoved;
    DWORD driverAdded;
    DWORD emulationRemoved;
    // The wrapper's answer to GetCaps. A failure must come back from IsHardwareOK unchanged, with
    // its code in the log.
    HRESULT getCaps;
    HRESULT expected;
    const char* line;
  };
  const Case cases[] = {
      {0, 0, 0, S_OK, S_OK, "   Drivers_Certified  = Yes\n"},
      {0, DDCAPS_NOHARDWARE, 0, S_OK, VIREO_E_DRIVERS_UNSUPPORTED, "Error: = Video drivers do not support display hardware\n"},
      {0, DDCAPS_BANKSWITCHED, 0, S_OK, S_OK, "   Warning: = Display card requires bank switching\n"},
      {DDCAPS_BLT, 0, 0, S_OK, VIREO_W_DISPLAY_EMULATED, "   Warning: = Display card does not support blitting\n"},
      {DDCAPS_BLTCOLORFILL, 0, 0, S_OK, VIREO_W_DISPLAY_EMULATED, "   Warning: = Display card does not support color filling\n"},
      {DDCAPS_BLT, 0, DDCAPS_BLT, S_OK, VIREO_E_NO_BLIT, "Error: = Display card HEL does not support blitting\n"},
      {DDCAPS_BLTCOLORFILL, 0, DDCAPS_BLTCOLORFILL, S_OK, VIREO_E_NO_COLOR_FILL,
       "Error: = Display card HEL does not support color filling\n"},
      {0, 0, DDCAPS_BLT, S_OK, S_OK, "   Drivers_Certified  = Yes\n"},  // the card blits itself
      {0, 0, 0, DDERR_GENERIC, DDERR_GENERIC, "Error: = IsHardwareOK GetCaps()=0x80004005\n"},
  };
  for (const Case& c : cases) {
    // Injected before DirectDrawCreate, so the object is made with the changed card already in
    // place.
    norv::ddraw::inject_driver_caps(c.driverRemoved, c.driverAdded);
    IDirectDraw* real = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &real, nullptr), DD_OK);
    test::DirectDrawChanges changes;
    changes.emulationCapsRemoved = c.emulationRemoved;
    changes.getCaps = c.getCaps;
    auto* wrapped = new test::WrappedDirectDraw(real, changes);
    EXPECT_EQ(IsHardwareOK(wrapped), c.expected) << c.line;
    // The log is not restarted between these rows, so the line is looked for anywhere in the
    // excerpt and not at its start.
    EXPECT_NE(Excerpt().find(test::Crlf(c.line)), std::string::npos) << c.line << Excerpt();
    // Only the wrapper is released; the test gives up its hold on the real object when it hands it
    // over.
    wrapped->Release();
    norv::ddraw::clear_injections();
  }
}

TEST_F(DisplayTest, VideoMemoryAndTheDesktopMode) {
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  DWORD available = 0, total = 0, totalNT = 0;
  ASSERT_EQ(AvailableVideoMemory(ddraw, available), S_OK);
  // The argument is 640 * 480 * 2 = 614,400 bytes, one screen at two bytes a pixel. The total must
  // cover the available memory plus at least that amount, and passing true adds exactly 32,000 to
  // the same sum.
  ASSERT_EQ(TotalVideoMemory(ddraw, 640 * 480 * 2, false, total), S_OK);
  ASSERT_EQ(TotalVideoMemory(ddraw, 640 * 480 * 2, true, totalNT), S_OK);
  EXPECT_GT(available, 0u);
  EXPECT_GE(total, available + 640 * 480 * 2);
  EXPECT_EQ(totalNT, total + 32000);

  DesktopMode mode;
  ASSERT_EQ(GetDesktopMode(ddraw, mode), S_OK);
  // Taken from the system metrics, so the test does not depend on one desktop size. The casts turn
  // the signed metrics into the unsigned type of the mode.
  EXPECT_EQ(mode.width, DWORD(GetSystemMetrics(SM_CXSCREEN)));
  EXPECT_EQ(mode.height, DWORD(GetSystemMetrics(SM_CYSCREEN)));
  EXPECT_EQ(mode.depth, 32u);
  EXPECT_EQ(mode.refresh, 60u);
  // A desktop in a format the engine does not know reports its raw bit count.
  norv::ddraw::inject_pixel_format(32, Format(DDPF_RGB, 32, 0xFF, 0xFF00, 0xFF0000));
  // The injected masks are ones that PixelDepthOf refuses with a logged error. The desktop query
  // must succeed all the same, and the search below proves that it leaves no such complaint in the
  // log.
  ASSERT_EQ(GetDesktopMode(ddraw, mode), S_OK);
  EXPECT_EQ(mode.depth, 32u);
  EXPECT_EQ(Excerpt().find("Non-standard"), std::string::npos);
  ddraw->Release();
}

// ---- The DirectX version --------------------------------------------------------------------

test::DirectDrawChanges g_changes;

// Handed to the probe as its way of creating DirectDraw. It has no parameter for the changes, so
// it reads them from g_changes, which must be set before the probe is called. An object made by
// CoCreateInstance still has to be initialized, which gives the wrapper's Initialize answer its
// effect.
HRESULT CreateWrapped(IDirectDraw** out) {
  IDirectDraw* real = nullptr;
  const HRESULT hr =
      CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_ALL, IID_IDirectDraw, reinterpret_cast<void**>(&real));
  if (FAILED(hr)) return hr;
  *out = new test::WrappedDirectDraw(real, g_changes);
  return S_OK;
}

// Answers as CoCreateInstance does when the class is unknown, and clears the pointer so that the
// probe has nothing to release.
HRESULT ClassNotRegistered(IDirectDraw** out) {
  *out = nullptr;
  return REGDB_E_CLASSNOTREG;
}

// Each changed row takes away one thing the probe looks for, and the version is the level reached
// before it: without IDirectDraw2 it is 0x100, without IDirectDrawSurface3 0x300, without
// IDirectDrawSurface4 0x500. The result is a separate answer. A missing export or interface still
// gives S_OK, while a failing call returns its own error beside the version reached, such as 0x100
// when Initialize fails.
TEST_F(DisplayTest, DirectXVersionAnswersFollowTheLibrariesExportsAndInterfaces) {
  const SystemIdentity nt5{1, 5}, nt4{1, 4}, win98{0, 98};
  struct Case {
    const char* what;
    SystemIdentity identity;
    // Pairs of module and export name, hidden only while their row runs.
    std::vector<std::pair<const char*, const char*>> hiddenExports;
    test::DirectDrawChanges changes;
    // Rows that fill in changes also give CreateWrapped here, since nothing else in the table's
    // reach would read them.
    DirectDrawByClass create;
    DWORD version;
    HRESULT result;
  };
  // The first NT 4 row runs on the unchanged layer, which yields 0x600 for the identity {1, 5},
  // yet it expects 0x300: there the identity alone limits the version.
  const Case cases[] = {
      {"the layer as it is", nt5, {}, {}, nullptr, 0x600, S_OK},
      {"Windows 98 takes the same path", win98, {}, {}, nullptr, 0x600, S_OK},
      {"no DirectDrawCreate", nt5, {{"DDRAW", "DirectDrawCreate"}}, {}, nullptr, 0, S_OK},
      {"class not registered", nt5, {}, {}, &ClassNotRegistered, 0x100, REGDB_E_CLASSNOTREG},
      {"Initialize fails", nt5, {}, {.initialize = DDERR_GENERIC}, &CreateWrapped, 0x100, DDERR_GENERIC},
      {"no IDirectDraw2", nt5, {}, {.hiddenInterfaces = {IID_IDirectDraw2}}, &CreateWrapped, 0x100, S_OK},
      {"no DirectInputCreateA", nt5, {{"DINPUT", "DirectInputCreateA"}}, {}, nullptr, 0x200, S_OK},
      {"cooperative level refused", nt5, {}, {.cooperativeLevel = DDERR_EXCLUSIVEMODEALREADYSET}, &CreateWrapped, 0x300,
       DDERR_EXCLUSIVEMODEALREADYSET},
      {"primary surface refused", nt5, {}, {.createSurface = DDERR_PRIMARYSURFACEALREADYEXISTS}, &CreateWrapped, 0x300,
       DDERR_PRIMARYSURFACEALREADYEXISTS},
      {"no IDirectDrawSurface3", nt5, {}, {.hiddenSurfaceInterfaces = {IID_IDirectDrawSurface3}}, &CreateWrapped,
       0x300, S_OK},
      {"no IDirectDrawSurface4", nt5, {}, {.hiddenSurfaceInterfaces = {IID_IDirectDrawSurface4}}, &CreateWrapped,
       0x500, S_OK},
      {"Windows NT 4", nt4, {}, {}, nullptr, 0x300, S_OK},
      {"Windows NT 4 without DirectInput", nt4, {{"DINPUT", "DirectInputCreateA"}}, {}, nullptr, 0x200, S_OK},
  };
  for (const Case& c : cases) {
    for (auto [module, name] : c.hiddenExports) norv::builtin::set_export_hidden(module, name, true);
    g_changes = c.changes;
    // No row expects 0xFFFF, so a probe that returns without writing the version is caught, even
    // where the answer is 0.
    DWORD version = 0xFFFF;
    EXPECT_EQ(ProbeDirectXVersion(c.identity, version, c.create), c.result) << c.what;
    EXPECT_EQ(version, c.version) << c.what;
    // Must come before the next row, whose own list may be empty and would otherwise run with this
    // row's exports still hidden.
    norv::builtin::show_all_exports();
  }
}

// ---- Lost surfaces --------------------------------------------------------------------------

TEST_F(DisplayTest, EveryWrapperRestoresLostSurfacesAndCallsOnceMore) {
  test::PlayScreen screen(16);
  IDirectDrawSurface* picture = nullptr;
  ASSERT_EQ(CreateSystemSurface(screen.ddraw(), &picture), S_OK);
  RECT pixel{0, 0, 1, 1};
  DDBLTFX fill{};
  fill.dwSize = sizeof fill;
  fill.dwFillColor = 0x1234;
  DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
  IDirectDrawSurface* attached = nullptr;
  struct Case {
    const char* what;
    // The lambdas capture by reference, so the rectangle, fill and surface variables declared
    // above have to outlive the table.
    std::function<HRESULT()> call;
    // Set where the call reads from the picture, whose restoring is then checked as well.
    bool fromPicture = false;
  };
  const Case cases[] = {
      {"Blt", [&] { return SafeBlt(screen.back(), &pixel, picture, &pixel, 0, nullptr); }, true},
      {"colour fill", [&] { return SafeBlt(screen.back(), &pixel, nullptr, nullptr, DDBLT_COLORFILL, &fill); }},
      {"BltFast", [&] { return SafeBltFast(screen.back(), 0, 0, picture, &pixel, 0); }, true},
      {"Flip", [&] { return SafeFlip(screen.primary(), nullptr, DDFLIP_WAIT); }},
      {"GetAttachedSurface",
       [&] {
         const HRESULT hr = SafeGetAttachedSurface(screen.primary(), &backCaps, &attached);
         // GetAttachedSurface gives its caller a reference, which is dropped here so that the back
         // buffer's count does not grow.
         if (attached) attached->Release();
         return hr;
       }},
      {"GetBltStatus", [&] { return SafeGetBltStatus(screen.back(), DDGBS_ISBLTDONE); }},
      {"GetFlipStatus", [&] { return SafeGetFlipStatus(screen.primary(), DDGFS_ISFLIPDONE); }},
      {"Lock and Unlock",
       [&] {
         // The lock meets the lost surface first and restores it. Its failure becomes the result
         // of the case, and the unlock is tried only after a lock that succeeded.
         const HRESULT hr = SafeLock(picture, nullptr, nullptr, DDLOCK_WAIT);
         return FAILED(hr) ? hr : SafeUnlock(picture, nullptr);
       }},
  };
  for (const Case& c : cases) {
    // Lost anew for each case, because the call before has restored what it used. DD_OK can then
    // only come from a wrapper that restored the surface and repeated the call; the plain BltFast
    // at the end shows what the same loss does without one.
    norv::ddraw::lose_all_surfaces();
    EXPECT_EQ(c.call(), DD_OK) << c.what;
    // A blit restores its source as well as its destination.
    if (c.fromPicture) {
      EXPECT_EQ(picture->IsLost(), DD_OK) << c.what;
    }
  }
  // Without the wrapper the layer answers "lost".
  norv::ddraw::lose_all_surfaces();
  EXPECT_EQ(screen.back()->BltFast(0, 0, picture, &pixel, 0), DDERR_SURFACELOST);
  picture->Release();
}

// ---- Surfaces and pixels --------------------------------------------------------------------

TEST_F(DisplayTest, ColoursBecomeThePixelsOfEachDepth) {
  struct Case {
    std::uint32_t rgb;
    int depth;
    DWORD pixel;
  };
  // Green shows the difference between the depths: 0x00FF00 fills five bits at 15 (0x03E0) and six
  // at 16 (0x07E0). At 24 the colour is its own pixel, and at 8 the pixel is a palette index.
  for (Case c : {Case{0xFF0000, 15, 0x7C00}, Case{0x00FF00, 15, 0x03E0}, Case{0x0000FF, 16, 0x001F},
                 Case{0x00FF00, 16, 0x07E0}, Case{0xFFFFFF, 16, 0xFFFF}, Case{0x123456, 24, 0x123456},
                 Case{0x000000, 8, NearestPaletteIndex(0)}}) {
    EXPECT_EQ(ColourToPixel(c.rgb, c.depth), c.pixel) << std::hex << c.rgb << " at " << std::dec << c.depth;
    // Exchanges the outer bytes and keeps green, so 0x123456 becomes 0x563412. Both functions must
    // arrive at the same pixel.
    const std::uint32_t bgr = ((c.rgb & 0xFF) << 16) | (c.rgb & 0xFF00) | (c.rgb >> 16);
    EXPECT_EQ(ColourToPixelBgr(bgr, c.depth), c.pixel);
  }
  std::uint32_t chosen = 0;
  const DWORD index = ColourToPixelWithEntry(0xFFFFFF, 8, chosen);
  const auto& entry = EnginePalette()[index];
  // At 8 bits the caller learns the colour the palette really holds, packed with red on top, which
  // need not be the one asked for. At 16 bits the request comes back as it was, without the
  // rounding the pixel has undergone.
  EXPECT_EQ(chosen, (std::uint32_t(entry.red) << 16) | (std::uint32_t(entry.green) << 8) | entry.blue);
  EXPECT_EQ(ColourToPixelWithEntry(0x102030, 16, chosen), ColourToPixel(0x102030, 16));
  EXPECT_EQ(chosen, 0x102030u);
}

TEST_F(DisplayTest, PictureRowsGoToTheConversionOfTheirDepth) {
  // Five pixels of three bytes fill 15 bytes, and the pitch of 16 leaves one byte of padding, so
  // the picture takes 48 bytes.
  constexpr int kWidth = 5, kHeight = 3, kPitch = 16;
  std::vector<std::uint8_t> picture(kPitch * kHeight);
  // Spreads the values so that neighbouring bytes differ. The cast wraps at 256: i = 7 gives 270,
  // stored as 14.
  for (std::size_t i = 0; i < picture.size(); ++i) picture[i] = std::uint8_t(i * 37 + 11);
  // 8 bits: the diffused palette conversion, in place.
  std::vector<std::uint8_t> converted = picture, expected = picture;
  ASSERT_TRUE(ConvertPictureRows(converted, kWidth, kHeight, kPitch, 8));
  // Source and destination are the same buffer with equal pitches, so the comparison covers the
  // padding bytes too.
  ASSERT_TRUE(Convert24To8Diffused(expected, expected, kWidth, kHeight, kPitch, kPitch));
  EXPECT_EQ(converted, expected);
  // 24 and 32 bits are left alone; rows that do not fit are refused.
  converted = picture;
  EXPECT_TRUE(ConvertPictureRows(converted, kWidth, kHeight, kPitch, 32));
  EXPECT_EQ(converted, picture);
  // Eight rows of 16 bytes would need 128 bytes, and the buffer has 48.
  EXPECT_FALSE(ConvertPictureRows(converted, kWidth, kHeight + 5, kPitch, 16));
  EXPECT_TRUE(ConvertPictureRows(converted, kWidth, kHeight, kPitch, 15));
  EXPECT_NE(converted, picture);
}

TEST_F(DisplayTest, ThePrimaryIsClearedAndBuffersComeAndGoTogether) {
  test::PlayScreen screen(16);
  ASSERT_NE(screen.back(), nullptr);
  SurfaceFacts facts;
  ASSERT_EQ(GetSurfaceFacts(screen.primary(), facts), S_OK);
  EXPECT_EQ(facts.width, 640u);
  EXPECT_EQ(facts.height, 480u);
  // 640 pixels of two bytes each, with no padding.
  EXPECT_EQ(facts.pitch, 1280);

  std::array<IDirectDrawSurface*, 3> buffers{};
  ASSERT_EQ(CreateVideoBuffers(screen.ddraw(), buffers, false), S_OK);
  for (IDirectDrawSurface* buffer : buffers) EXPECT_NE(buffer, nullptr);
  int free = 0;
  // With all three slots taken there is no free one. ReleaseAll also empties the slots, and the
  // first is then reported as 1, so free slots are numbered from one and not from zero.
  EXPECT_EQ(FindFreeSlot(buffers, free), VIREO_E_NO_FREE_HANDLE);
  ReleaseAll(std::span<IDirectDrawSurface*>(buffers));
  EXPECT_EQ(FindFreeSlot(buffers, free), S_OK);
  EXPECT_EQ(free, 1);

  // More buffers than video memory holds: none is kept.
  std::array<IDirectDrawSurface*, 200> many{};
  const HRESULT hr = CreateVideoBuffers(screen.ddraw(), many, false);
  EXPECT_EQ(hr, MAKE_DDHRESULT(380));
  // A failure partway must also give back the buffers already made and clear their slots, so a
  // caller has no partial set to release. The same array is used again below on the strength of
  // this.
  for (IDirectDrawSurface* buffer : many) EXPECT_EQ(buffer, nullptr);
  EXPECT_NE(Excerpt().find("Error: = Insufficient video memory to allocate buffer "), std::string::npos);
  // In system memory they fit.
  ASSERT_EQ(CreateVideoBuffers(screen.ddraw(), std::span(many).first(20), true), S_OK);
  // Covers all 200 slots although only the first 20 were filled, so ReleaseAll has to pass over
  // null ones.
  ReleaseAll(std::span<IDirectDrawSurface*>(many));
}

TEST_F(DisplayTest, StatusPrintsCountTheVideoMemoryBeforeEachBuffer) {
  // The switch is a field of the shared state, which has to exist before it can be set.
  ASSERT_EQ(EnsureVireoState(), S_OK);
  GetVireoState()->enableStatusPrints = 1;
  test::PlayScreen screen(8);
  std::array<IDirectDrawSurface*, 2> buffers{};
  ASSERT_EQ(CreateVideoBuffers(screen.ddraw(), buffers, false), S_OK);
  ReleaseAll(std::span<IDirectDrawSurface*>(buffers));
  // Put back and destroyed before the log is examined, so that status printing does not carry over
  // into later tests.
  GetVireoState()->enableStatusPrints = 0;
  DestroyVireoState();
  const std::string log = Excerpt();
  EXPECT_NE(log.find(test::Crlf("\n   Before buffer #1: Available Video Memory =")), std::string::npos) << log;
  EXPECT_NE(log.find("   Before buffer #2: Available Video Memory ="), std::string::npos);
}

TEST_F(DisplayTest, AFailingBufferOtherThanMemoryIsNamedWithItsResult) {
  IDirectDraw* real = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &real, nullptr), DD_OK);
  // DirectDraw wants a cooperative level before surfaces are created. It is set on the real
  // object, before the wrapper with its failing CreateSurface goes around it.
  ASSERT_EQ(real->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  auto* wrapped = new test::WrappedDirectDraw(real, {.createSurface = DDERR_INVALIDCAPS});
  std::array<IDirectDrawSurface*, 2> buffers{};
  EXPECT_EQ(CreateVideoBuffers(wrapped, buffers, false), DDERR_INVALIDCAPS);
  EXPECT_EQ(buffers[0], nullptr);
  // 0x88760064 is DDERR_INVALIDCAPS: DirectDraw's facility in the upper half and code 100, which
  // is 0x64, in the lower.
  EXPECT_NE(Excerpt().find("Error: = CreateVideoBuffers CreateSurface()=0x88760064 on video buffer 1 of 2"),
            std::string::npos)
      << Excerpt();
  wrapped->Release();
}

TEST_F(DisplayTest, APlayModeInAnUnknownFormatCannotBeClearedToBlack) {
  // The card reports a 4-4-4 format for its 16-bit modes.
  norv::ddraw::inject_pixel_format(16, Format(DDPF_RGB, 16, 0x0F00, 0x00F0, 0x000F));
  test::PlayScreen screen(16);
  int depth = 0;
  EXPECT_EQ(SurfaceDepth(screen.back(), depth), VIREO_E_PIXEL_FORMAT);
  // The clear needs the depth first, so it passes on the format error instead of writing a pixel
  // it cannot work out.
  EXPECT_EQ(ClearToBlack(screen.back()), VIREO_E_PIXEL_FORMAT);
  EXPECT_NE(Excerpt().find("Error: = Non-standard HiColor pixel format"), std::string::npos);
  norv::ddraw::clear_injections();
  // The same back buffer now reads as 16 bits, so the depth is asked for on each call and not
  // remembered from the surface's creation.
  EXPECT_EQ(SurfaceDepth(screen.back(), depth), S_OK);
  EXPECT_EQ(depth, 16);
}

// Reads one pixel straight from the surface's memory. It holds only for 16-bit surfaces, and the
// coordinates are not checked. With a pitch of 1280, the pixel at 320, 240 lies at 240 * 1280 +
// 320 * 2 = 307,840 bytes.
std::uint16_t PixelAt(IDirectDrawSurface* surface, int x, int y) {
  SurfaceFacts facts;
  EXPECT_EQ(GetSurfaceFacts(surface, facts), S_OK);
  std::uint16_t value = 0;
  std::memcpy(&value, facts.memory + std::size_t(y) * std::size_t(facts.pitch) + std::size_t(x) * 2, 2);
  return value;
}

TEST_F(DisplayTest, ColourSurfacesClearsCopiesAndTheScreenCopy) {
  test::PlayScreen screen(16);
  IDirectDrawSurface* red = nullptr;
  IDirectDrawSurface* blue = nullptr;
  ASSERT_EQ(CreateColourSurface(screen.ddraw(), 0xFF0000, 16, &red), S_OK);
  // The same number means red in one byte order and blue in the other, hence 0xF800 and 0x001F
  // below.
  ASSERT_EQ(CreateColourSurfaceBgr(screen.ddraw(), 0xFF0000, 16, &blue), S_OK);
  EXPECT_EQ(PixelAt(red, 639, 479), 0xF800);
  EXPECT_EQ(PixelAt(blue, 0, 0), 0x001F);

  ASSERT_EQ(BlitToBackBuffer(red, screen.back()), S_OK);
  EXPECT_EQ(PixelAt(screen.back(), 320, 240), 0xF800);
  ASSERT_EQ(ClearToBlack(screen.back()), S_OK);
  EXPECT_EQ(PixelAt(screen.back(), 320, 240), 0);
  ASSERT_EQ(CopySurface(blue, screen.back()), S_OK);
  // The back buffer has gone from red to black to blue, and the flip brings the blue to the
  // screen. The copy taken next must therefore show 0x001F.
  ASSERT_EQ(SafeFlip(screen.primary(), nullptr, DDFLIP_WAIT), DD_OK);
  IDirectDrawSurface* shot = nullptr;
  ASSERT_EQ(Display2Surface(screen.ddraw(), screen.primary(), &shot), S_OK);
  EXPECT_EQ(PixelAt(shot, 100, 100), 0x001F);
  // The screen copy is a new surface that belongs to the caller.
  shot->Release();
  blue->Release();
  red->Release();
}

TEST_F(DisplayTest, NoiseRepeatsItsFirstRowDownToHalfTheHeight) {
  test::PlayScreen screen(16);
  // The noise generator keeps its seed between fills. After the reset it starts from 0, as x does
  // below.
  ResetNoiseSeedForTesting();
  ASSERT_EQ(NoiseFill(screen.back()), S_OK);
  std::uint32_t x = 0;
  for (int i = 0; i < 4; ++i) {
    // Follows the generator step by step, with unsigned wrap-around. The pixel is the upper half
    // of x shifted left, with the column's lowest bit in bit 0: the first x is 2531011, whose
    // upper half is 38, giving 76; the second has 7719, giving 15439.
    x = x * 214013u + 2531011u;
    EXPECT_EQ(PixelAt(screen.back(), i, 0), std::uint16_t(((x >> 16) << 1) | std::uint32_t(i & 1))) << i;
  }
  EXPECT_EQ(PixelAt(screen.back(), 3, 239), PixelAt(screen.back(), 3, 0));
  // Half of 480 is 240, so row 239 is the last with noise and row 240 the first that stays black.
  EXPECT_EQ(PixelAt(screen.back(), 3, 240), 0);
  EXPECT_EQ(PixelAt(screen.back(), 3, 479), 0);
  // The seed goes on from where the last fill left it.
  const std::uint16_t first = PixelAt(screen.back(), 0, 0);
  ASSERT_EQ(NoiseFill(screen.back()), S_OK);
  EXPECT_NE(PixelAt(screen.back(), 0, 0), first);
}

TEST_F(DisplayTest, TheFourBenchmarksMeasureAndAnswerTheSameOnEveryRun) {
  test::PlayScreen screen(16);
  IDirectDrawSurface* source = nullptr;
  ASSERT_EQ(CreateColourSurface(screen.ddraw(), 0x808080, 16, &source), S_OK);
  auto run = [&] {
    TransferCycles stores, moves;
    double blit = 0, fill = 0;
    EXPECT_EQ(BenchmarkFullScreenRepStos(screen.primary(), stores), S_OK);
    EXPECT_EQ(BenchmarkFullScreenRepMovs(screen.primary(), moves), S_OK);
    EXPECT_EQ(BenchmarkFullScreenSrcBlit(screen.primary(), source, blit), S_OK);
    EXPECT_EQ(BenchmarkFullScreenColorFillBlit(screen.primary(), 0x1234, fill), S_OK);
    // Gathers the six transfer figures and the two blits in one array, so that two runs compare
    // with a single equality.
    return std::array<double, 8>{double(stores.long32), double(stores.word16), double(stores.byte8),
                                 double(moves.long32),  double(moves.word16),  double(moves.byte8),
                                 blit,                  fill};
  };
  const auto first = run();
  // The two blit figures start at 0, so this also catches a benchmark that succeeds without
  // storing its result.
  for (double cycles : first) EXPECT_GT(cycles, 0);
  // Exact equality of doubles is meant: on the virtual clock a repeated run has to measure the
  // same.
  EXPECT_EQ(run(), first);
  // The last fill left the fill value with bit 0 as given (16 toggles).
  EXPECT_EQ(PixelAt(screen.back(), 0, 0), 0x1235);
  source->Release();
}

}  // namespace
}  // namespace vireo
