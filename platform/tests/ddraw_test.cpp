// The virtual DirectDraw display on the headless desktop and the virtual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/resource.h>

#include "norv/clock.h"
#include "norv/ddraw_test.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "ddraw/injection.h"
#include "ddraw_screen.h"
#include "win/com.h"
#include "win/ddraw.h"
#include "win/module.h"
#include "win/thread.h"
#include "win/timing.h"
#include "win/user.h"
#include "win/wait.h"

namespace {

// Chosen before the clock is first read.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

using norv::test::blank_desc;
using norv::test::captured;
using norv::test::FullScreen;


// Every flip waits for a vertical blank, so the virtual clock moves on by whole display periods
// and the elapsed time can be compared exactly. A period rounded to 16,666,667 ns and added up
// sixty times would end 20 ns over the second, and one cut to 16,666,666 ns would end 40 ns short.
TEST(DirectDraw, FlipAtSixtyHertzTakesOneSixtiethOfVirtualTime) {
  // The flag tells that the environment variable was set; the next check tells that the clock took
  // it up. On the real clock the exact comparison below could not hold.
  ASSERT_TRUE(g_virtual);
  ASSERT_TRUE(norv::clock::is_virtual());
  FullScreen screen(16);
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // now on a vertical blank
  // Read after the first flip, so that the measured span begins on a blank. Begun anywhere else,
  // the first of the sixty waits would be a partial period and the sum would fall short of a
  // second.
  std::int64_t start = norv::clock::now_ns();
  for (int i = 0; i < 60; ++i) ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  // Sixty flips are one second to the nanosecond: blanks are placed from the mode's start.
  EXPECT_EQ(norv::clock::now_ns() - start, 1'000'000'000);
  DWORD hertz = 0;
  EXPECT_EQ(screen.ddraw->GetMonitorFrequency(&hertz), DD_OK);
  EXPECT_EQ(hertz, 60u);
}

TEST(DirectDraw, EnumDisplayModesListsSizesDepthsAndRefreshRates) {
  setenv("NORV_REFRESH_RATES", "60,75", 1);
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  using Mode = std::tuple<DWORD, DWORD, DWORD, DWORD, DWORD>;  // width, height, bits, red mask, refresh
  std::vector<Mode> modes;
  // The lambda captures nothing, so it converts to the plain function pointer the enumeration
  // takes; the vector reaches it through the context pointer instead. The red mask is kept because
  // 15-bit and 16-bit colour both report 16 bits per pixel.
  auto collect = [](LPDDSURFACEDESC desc, LPVOID context) -> HRESULT {
    static_cast<std::vector<Mode>*>(context)->emplace_back(desc->dwWidth, desc->dwHeight,
                                                           desc->ddpfPixelFormat.dwRGBBitCount,
                                                           desc->ddpfPixelFormat.dwRBitMask, desc->dwRefreshRate);
    return DDENUMRET_OK;
  };
  ASSERT_EQ(ddraw->EnumDisplayModes(DDEDM_REFRESHRATES, nullptr, &modes, collect), DD_OK);
  DWORD desktop_width = DWORD(GetSystemMetrics(SM_CXSCREEN));
  DWORD desktop_height = DWORD(GetSystemMetrics(SM_CYSCREEN));
  // The display lists 640x480 and the desktop's own size, which count once when they are the same.
  // Each size comes in five depths at two rates, so a larger desktop gives 2 * 5 * 2 = 20 modes
  // and a 640x480 one gives 10.
  std::size_t sizes = (desktop_width == 640 && desktop_height == 480) ? 1 : 2;
  EXPECT_EQ(modes.size(), sizes * 5 * 2);
  // The samples cover both rates and both high-colour layouts: red mask 0x7C00 is five bits of
  // each colour, 0xF800 is five, six and five. The last one takes the desktop's size, to show that
  // it is listed too.
  for (Mode expected : {Mode{640, 480, 8, 0, 60}, Mode{640, 480, 16, 0x7C00, 75}, Mode{640, 480, 16, 0xF800, 60},
                        Mode{640, 480, 24, 0xFF0000, 75}, Mode{desktop_width, desktop_height, 32, 0xFF0000, 60}})
    EXPECT_NE(std::find(modes.begin(), modes.end(), expected), modes.end())
        << std::get<0>(expected) << "x" << std::get<1>(expected) << " " << std::get<2>(expected) << " bits at "
        << std::get<4>(expected);

  // A filter, and the stop asked for by the callback.
  modes.clear();
  DDSURFACEDESC filter = blank_desc();
  // The flags name the fields that filter; depth and rate are not named, so every depth at 640x480
  // passes.
  filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
  filter.dwWidth = 640;
  filter.dwHeight = 480;
  // Without DDEDM_REFRESHRATES a mode is reported once however many rates it has, so the filtered
  // list holds the five depths and not ten entries.
  ASSERT_EQ(ddraw->EnumDisplayModes(0, &filter, &modes, collect), DD_OK);
  EXPECT_EQ(modes.size(), 5u);
  int calls = 0;
  ASSERT_EQ(ddraw->EnumDisplayModes(0, nullptr, &calls,
                                    [](LPDDSURFACEDESC, LPVOID context) -> HRESULT {
                                      ++*static_cast<int*>(context);
                                      return DDENUMRET_CANCEL;
                                    }),
            DD_OK);
  EXPECT_EQ(calls, 1);

  // Setting a mode, at a chosen rate, and going back to the desktop's.
  IDirectDraw2* ddraw2 = nullptr;
  // The second interface is needed to ask for a refresh rate: its SetDisplayMode takes a rate and
  // flags after the depth. Both pointers lead to the same display state, as the mode set through
  // this one is later read through the first.
  ASSERT_EQ(ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2)), S_OK);
  ASSERT_EQ(ddraw2->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  EXPECT_EQ(ddraw2->SetDisplayMode(640, 480, 8, 75, 0), DD_OK);
  // A size that is not listed and a rate outside the "60,75" setting are each refused. Neither
  // refusal disturbs the mode in force: the description read next still gives the 8-bit mode at 75
  // Hz set before them.
  EXPECT_EQ(ddraw2->SetDisplayMode(800, 600, 8, 0, 0), DDERR_INVALIDMODE);
  EXPECT_EQ(ddraw2->SetDisplayMode(640, 480, 16, 85, 0), DDERR_INVALIDMODE);
  DDSURFACEDESC mode = blank_desc();
  ASSERT_EQ(ddraw2->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, 640u);
  EXPECT_EQ(mode.ddpfPixelFormat.dwFlags, DDPF_RGB | DDPF_PALETTEINDEXED8);
  EXPECT_EQ(mode.dwRefreshRate, 75u);
  EXPECT_EQ(ddraw2->RestoreDisplayMode(), DD_OK);
  ASSERT_EQ(ddraw->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.dwWidth, desktop_width);
  EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 32u);
  ddraw2->Release();
  ddraw->Release();
}

TEST(DirectDraw, DisplayDepthsSettingListsTheDepthsTheDisplayOffers) {
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  // Each mode's bits per pixel and green mask tell its depth: 15 and 16 are both stored in 16 bits.
  auto offered = [&](const char* depths) {
    // The setting changes between calls while the DirectDraw object stays the same, so the depths
    // have to be looked up at each enumeration and not kept from the object's creation.
    setenv("NORV_DISPLAY_DEPTHS", depths, 1);
    std::vector<std::pair<DWORD, DWORD>> modes;
    DDSURFACEDESC filter = blank_desc();
    filter.dwFlags = DDSD_WIDTH | DDSD_HEIGHT;
    filter.dwWidth = 640;
    filter.dwHeight = 480;
    EXPECT_EQ(ddraw->EnumDisplayModes(0, &filter, &modes,
                                      [](LPDDSURFACEDESC desc, LPVOID context) -> HRESULT {
                                        static_cast<std::vector<std::pair<DWORD, DWORD>>*>(context)->emplace_back(
                                            desc->ddpfPixelFormat.dwRGBBitCount, desc->ddpfPixelFormat.dwGBitMask);
                                        return DDENUMRET_OK;
                                      }),
              DD_OK);
    return modes;
  };
  using Modes = std::vector<std::pair<DWORD, DWORD>>;
  // Green masks tell apart what the bit count cannot: 0x03E0 is five bits of green (15-bit colour)
  // and 0x07E0 is six (16-bit colour). The 24-bit and 32-bit modes share a green mask and differ
  // in their bit count.
  const Modes all = {{8, 0}, {16, 0x03E0}, {16, 0x07E0}, {24, 0xFF00}, {32, 0xFF00}};
  EXPECT_EQ(offered("8,15,24,32"), (Modes{{8, 0}, {16, 0x03E0}, {24, 0xFF00}, {32, 0xFF00}}));
  EXPECT_EQ(offered("32,16,8,16"), (Modes{{8, 0}, {16, 0x07E0}, {32, 0xFF00}}));  // in depth order, once each
  EXPECT_EQ(offered("12,15,x"), (Modes{{16, 0x03E0}}));                          // what is no depth is skipped
  EXPECT_EQ(offered("12"), all);                                                  // nothing left: every depth
  EXPECT_EQ(offered(""), all);

  // A program asking for 16 bits per pixel gets the display's high colour, whichever it is; a
  // depth the display does not offer is no mode.
  IDirectDraw2* ddraw2 = nullptr;
  ASSERT_EQ(ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2)), S_OK);
  ASSERT_EQ(ddraw2->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  struct Case {
    const char* depths;
    DWORD asked;
    HRESULT result;
    DWORD green;  // of the mode set
  };
  // The substitution goes one way. With "8,15,24,32" a request for 16 gets the 15-bit layout,
  // green 0x03E0, but with "8,16" a request for 15 is refused. With "8,24" there is no high colour
  // to stand in, so 16 is refused as well.
  for (const Case& c : {Case{"8,15,24,32", 16, DD_OK, 0x03E0}, Case{"8,15,24,32", 15, DD_OK, 0x03E0},
                        Case{"8,16", 16, DD_OK, 0x07E0}, Case{"8,16", 15, DDERR_INVALIDMODE, 0},
                        Case{"", 16, DD_OK, 0x07E0}, Case{"", 15, DD_OK, 0x03E0}, Case{"8,24", 16, DDERR_INVALIDMODE, 0}}) {
    setenv("NORV_DISPLAY_DEPTHS", c.depths, 1);
    EXPECT_EQ(ddraw2->SetDisplayMode(640, 480, c.asked, 0, 0), c.result) << c.depths << " asked " << c.asked;
    // A refused request sets no mode, so there is nothing of its own to read back, and the zero
    // green mask in those cases is never compared.
    if (c.result != DD_OK) continue;
    DDSURFACEDESC mode = blank_desc();
    ASSERT_EQ(ddraw2->GetDisplayMode(&mode), DD_OK);
    EXPECT_EQ(mode.ddpfPixelFormat.dwRGBBitCount, 16u);
    EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, c.green) << c.depths << " asked " << c.asked;
  }
  unsetenv("NORV_DISPLAY_DEPTHS");
  EXPECT_EQ(ddraw2->RestoreDisplayMode(), DD_OK);
  ddraw2->Release();
  ddraw->Release();
}

// The test follows pixels from a locked back buffer through the flip to the captured image, and on
// the way checks which calls are refused while the lock is held.
TEST(DirectDraw, LockedPatternInFiveSixFiveIsFlippedAndCapturedWithItsColours) {
  std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  FullScreen screen(16);
  DDSURFACEDESC desc = blank_desc();
  ASSERT_EQ(screen.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  EXPECT_EQ(desc.lPitch, 1280);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 16u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0x07E0u);
  // A second lock is refused at once even though it asks to wait. It is handed the same record,
  // and the fill below still writes through that record's pointer and pitch, so a refusal must
  // leave them as the first lock set them.
  EXPECT_EQ(screen.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  // Four bands: red, green, blue, and a mid grey whose green has one more bit than its red.
  const std::uint16_t bands[] = {0xF800, 0x07E0, 0x001F, std::uint16_t((16 << 11) | (32 << 5) | 16)};
  // Rows are reached by the pitch in bytes, 1280 for 640 pixels of two bytes, and the pointer is
  // cast to pixels only within a row. Dividing x by 160 picks one of the four bands across the
  // width.
  for (DWORD y = 0; y < 480; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(static_cast<std::uint8_t*>(desc.lpSurface) + y * DWORD(desc.lPitch));
    for (DWORD x = 0; x < 640; ++x) row[x] = bands[x / 160];
  }
  // The chain cannot flip while one of its buffers is locked, again in spite of the wait flag. The
  // refused flip also shows nothing, which is why a single captured frame is expected below.
  EXPECT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACEBUSY);
  ASSERT_EQ(screen.back->Unlock(nullptr), DD_OK);
  EXPECT_EQ(screen.back->Unlock(nullptr), DDERR_NOTLOCKED);
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  std::vector<std::filesystem::path> files = captured(folder);
  ASSERT_EQ(files.size(), 1u);
  norv::desktop::Image image;
  ASSERT_TRUE(norv::desktop::load_png(files[0], &image));
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 480);
  EXPECT_EQ(image.at(0, 0), 0xFF0000u);
  EXPECT_EQ(image.at(200, 479), 0x00FF00u);
  EXPECT_EQ(image.at(400, 240), 0x0000FFu);
  // Five-bit 16 widens to eight bits as 16 * 8 + 16 / 4 = 132, or 0x84, and six-bit 32 as 32 * 4 +
  // 32 / 16 = 130, or 0x82. Green therefore differs slightly from red and blue, and treating it as
  // a five-bit channel would show here.
  EXPECT_EQ(image.at(639, 100), 0x848284u);

  // A colour fill of part of the back buffer shows after the next flip; the file names keep order.
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFFFF;
  RECT corner{0, 0, 10, 10};
  // After the flip the back buffer is the one that was in front at the start. That is why pixel
  // (10,10) is expected black and not the red of the first frame. The rectangle's right and bottom
  // edges are exclusive, so (9,9) is the last pixel filled.
  ASSERT_EQ(screen.back->Blt(&corner, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  // The right edge is 641 on a surface 640 wide. A rectangle that sticks out by even one column is
  // refused, not clipped.
  RECT outside{630, 470, 641, 480};
  EXPECT_EQ(screen.back->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  files = captured(folder);
  ASSERT_EQ(files.size(), 2u);
  ASSERT_TRUE(norv::desktop::load_png(files[1], &image));
  EXPECT_EQ(image.at(9, 9), 0xFFFFFFu);
  EXPECT_EQ(image.at(10, 10), 0x000000u);  // the first buffer, never drawn into
}

TEST(DirectDraw, EightBitSurfaceRendersThroughItsPalette) {
  std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  FullScreen screen(8);
  PALETTEENTRY entries[256] = {};
  entries[1] = {200, 100, 50, 0};
  entries[2] = {0, 0, 255, 0};
  IDirectDrawPalette* palette = nullptr;
  ASSERT_EQ(screen.ddraw->CreatePalette(DDPCAPS_8BIT | DDPCAPS_ALLOW256, entries, &palette, nullptr), DD_OK);
  // The palette is set on the front surface and on no other buffer of the chain, yet pixels drawn
  // into the back buffer must come out in its colours once flipped. Index 1 is 200, 100, 50, seen
  // later as 0xC86432.
  ASSERT_EQ(screen.front->SetPalette(palette), DD_OK);

  // An off-screen plain surface with an odd width keeps its pitch at a multiple of four.
  DDSURFACEDESC desc = blank_desc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = 10;
  desc.dwHeight = 4;
  IDirectDrawSurface* tile = nullptr;
  ASSERT_EQ(screen.ddraw->CreateSurface(&desc, &tile, nullptr), DD_OK);
  DDSURFACEDESC locked = blank_desc();
  ASSERT_EQ(tile->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
  // Ten one-byte pixels round up to the next multiple of four, 12. The fill below steps by that
  // pitch but writes ten bytes per row: index 1 in the upper two rows and index 2 in the lower
  // two.
  EXPECT_EQ(locked.lPitch, 12);
  for (DWORD y = 0; y < 4; ++y) std::memset(static_cast<std::uint8_t*>(locked.lpSurface) + y * 12, y < 2 ? 1 : 2, 10);
  ASSERT_EQ(tile->Unlock(nullptr), DD_OK);
  ASSERT_EQ(screen.back->BltFast(100, 50, tile, nullptr, DDBLTFAST_WAIT), DD_OK);
  // Ten columns starting at 635 would end at 645, past the right edge. As with the colour fill,
  // the copy is refused as a whole and is not cut to fit.
  EXPECT_EQ(screen.back->BltFast(635, 50, tile, nullptr, DDBLTFAST_WAIT), DDERR_INVALIDRECT);
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);

  // A fade step changes only some entries; the next flip shows the new colours.
  PALETTEENTRY faded[] = {{100, 50, 25, 0}};
  // One entry is replaced, starting at index 1, while index 2 keeps its blue. The pixels are not
  // drawn again, so a changed colour in the last frame can come from the palette alone.
  ASSERT_EQ(palette->SetEntries(0, 1, 1, faded), DD_OK);
  // Two entries from 255 would reach index 256, one past the end of a 256-entry palette.
  EXPECT_EQ(palette->SetEntries(0, 255, 2, faded), DDERR_INVALIDPARAMS);
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // shows the undrawn buffer
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // and the tile again

  std::vector<std::filesystem::path> files = captured(folder);
  // Three flips give three frames; changing the palette shows no frame of its own. The tile is in
  // the first and third, since the two buffers take turns in front.
  ASSERT_EQ(files.size(), 3u);
  norv::desktop::Image first, last;
  ASSERT_TRUE(norv::desktop::load_png(files[0], &first));
  ASSERT_TRUE(norv::desktop::load_png(files[2], &last));
  // The tile covers columns 100 to 109 and rows 50 to 53. The probes take its first pixel, its
  // last one in the lower half, and the column just beyond it, where index 0 is black.
  EXPECT_EQ(first.at(100, 50), 0xC86432u);
  EXPECT_EQ(first.at(109, 53), 0x0000FFu);
  EXPECT_EQ(first.at(110, 50), 0x000000u);
  // Row 51 is the tile's second row, index 1, and now reads 100, 50, 25 after the fade. Row 52 is
  // index 2 and has to stay as it was.
  EXPECT_EQ(last.at(105, 51), 0x643219u);
  EXPECT_EQ(last.at(105, 52), 0x0000FFu);

  IDirectDrawPalette* attached = nullptr;
  EXPECT_EQ(tile->SetPalette(palette), DD_OK);
  EXPECT_EQ(screen.front->GetPalette(&attached), DD_OK);
  EXPECT_EQ(attached, palette);
  // GetPalette hands out a reference of its own, so it is given back here in addition to the one
  // that CreatePalette returned.
  attached->Release();
  tile->Release();
  palette->Release();
}

// Source and destination overlap in the same memory, so the copy has to choose its direction or
// use a buffer. Going down, row 1 lands on row 4 before row 4 itself has been copied when rows are
// taken from the top; going up, taking them from the bottom does the same harm.
TEST(DirectDraw, CopiesOfASurfaceOntoItselfReadEveryPixelBeforeItIsWrittenOver) {
  FullScreen screen(16);
  constexpr DWORD kWidth = 24, kHeight = 18;
  DDSURFACEDESC desc = blank_desc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY;
  desc.dwWidth = kWidth;
  desc.dwHeight = kHeight;
  IDirectDrawSurface* surface = nullptr;
  ASSERT_EQ(screen.ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
  // Each pixel gets a value of its own, so a pixel read from the wrong place cannot pass by
  // chance. The largest is 23 * 131 + 17 * 977 = 19622, which fits in 16 bits, and no two
  // positions in 24 by 18 give the same sum.
  const auto pattern = [](DWORD x, DWORD y) { return std::uint16_t(x * 131 + y * 977); };
  struct Case {
    const char* what;
    RECT source;
    // The destination's upper left corner. The cases move along both axes and also within the same
    // rows, where the order of pixels inside a row matters and not the order of rows. Each
    // destination fits the surface: the first is 18 by 11 at (5,4), ending at (23,15).
    DWORD x, y;
  } cases[] = {
      {"down and right", {2, 1, 20, 12}, 5, 4},
      {"up and left", {5, 4, 23, 15}, 2, 1},
      {"along its own rows", {0, 3, 20, 9}, 3, 3},
      {"back along its own rows", {3, 3, 24, 9}, 0, 3},
      {"onto the same place", {1, 1, 10, 10}, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DDSURFACEDESC locked = blank_desc();
    // The pattern is written again for every case, because the copy before it has left the surface
    // changed.
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < kHeight; ++y)
      for (DWORD x = 0; x < kWidth; ++x) {
        const std::uint16_t value = pattern(x, y);
        std::memcpy(static_cast<std::uint8_t*>(locked.lpSurface) + y * DWORD(locked.lPitch) + 2 * x, &value, 2);
      }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    // The case is const and BltFast takes a pointer to a plain RECT, so it is given a copy.
    RECT source = c.source;
    ASSERT_EQ(surface->BltFast(c.x, c.y, surface, &source, DDBLTFAST_WAIT), DD_OK);
    ASSERT_EQ(surface->Lock(nullptr, &locked, DDLOCK_READONLY | DDLOCK_WAIT, nullptr), DD_OK);
    for (DWORD y = 0; y < kHeight; ++y)
      for (DWORD x = 0; x < kWidth; ++x) {
        // The destination is half open, like a RECT. Pixels outside it must still hold their own
        // pattern, so a copy that writes too much is caught as well as one that reads too late.
        const bool inside = x >= c.x && y >= c.y && x < c.x + DWORD(source.right - source.left) &&
                            y < c.y + DWORD(source.bottom - source.top);
        // In the first case pixel (5,4) must hold what (2,1) held before the copy: 2 * 131 + 977 =
        // 1239.
        const std::uint16_t expected =
            inside ? pattern(x - c.x + DWORD(source.left), y - c.y + DWORD(source.top)) : pattern(x, y);
        std::uint16_t got;
        std::memcpy(&got, static_cast<const std::uint8_t*>(locked.lpSurface) + y * DWORD(locked.lPitch) + 2 * x, 2);
        ASSERT_EQ(got, expected) << "at " << x << "," << y;
      }
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
  }
  surface->Release();
}

TEST(DirectDraw, LostSurfaceIsReportedUntilRestored) {
  FullScreen screen(32);
  EXPECT_EQ(screen.front->IsLost(), DD_OK);
  norv::ddraw::lose_all_surfaces();
  DDSURFACEDESC desc = blank_desc();
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  EXPECT_EQ(screen.front->IsLost(), DDERR_SURFACELOST);
  EXPECT_EQ(screen.back->IsLost(), DDERR_SURFACELOST);
  // Loss is reported ahead of any waiting: the calls that carry a wait flag return the error just
  // as IsLost does, instead of blocking until a restore that only the caller can make.
  EXPECT_EQ(screen.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_EQ(screen.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_SURFACELOST);
  EXPECT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DDERR_SURFACELOST);
  // Restoring the front restores its chain.
  EXPECT_EQ(screen.front->Restore(), DD_OK);
  EXPECT_EQ(screen.back->IsLost(), DD_OK);
  EXPECT_EQ(screen.back->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  // The restored buffer has its full 32-bit layout again, 2560 bytes per row. What it contains is
  // not checked, so nothing here promises that the pixels survive a loss.
  EXPECT_EQ(desc.lPitch, 640 * 4);
  EXPECT_EQ(screen.back->Unlock(nullptr), DD_OK);
  EXPECT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
}

// The order of the steps matters, as each error is met in the state that the step before it left:
// first no cooperative level, then a normal one, then a primary that already exists.
TEST(DirectDraw, CreationRulesForPrimarySurfaces) {
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  DDSURFACEDESC desc = blank_desc();
  desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
  desc.dwBackBufferCount = 1;
  IDirectDrawSurface* surface = nullptr;
  EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DDERR_NOCOOPERATIVELEVELSET);
  // Exclusive mode is refused here without a window and without the full-screen flag, while the
  // normal level on the next line accepts a null window.
  EXPECT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_EXCLUSIVE), DDERR_INVALIDPARAMS);
  ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DDERR_NOEXCLUSIVEMODE);
  // With the back buffer flag gone the count left in the record no longer applies, and a plain
  // primary is allowed at the normal level. It has no chain, hence the refusal to flip it.
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  ASSERT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), DD_OK);
  IDirectDrawSurface* second = nullptr;
  EXPECT_EQ(ddraw->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);
  EXPECT_EQ(surface->Flip(nullptr, DDFLIP_WAIT), DDERR_NOTFLIPPABLE);
  // Releasing the primary frees the single place for one, so the same request that was just
  // refused now succeeds.
  surface->Release();
  ASSERT_EQ(ddraw->CreateSurface(&desc, &second, nullptr), DD_OK);
  second->Release();

  // Only one program holds the display exclusively.
  IDirectDraw* other = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &other, nullptr), DD_OK);
  ASSERT_EQ(ddraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  EXPECT_EQ(other->SetCooperativeLevel(GetDesktopWindow(), DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN),
            DDERR_EXCLUSIVEMODEALREADYSET);
  EXPECT_EQ(other->SetDisplayMode(640, 480, 8), DDERR_NOEXCLUSIVEMODE);
  other->Release();
  ddraw->Release();
}

}  // namespace

namespace {

// Creates a primary surface without back buffers. The object needs a cooperative level first, and
// the normal one is enough. A failure is recorded but does not stop the test, so callers check the
// returned pointer; the reference belongs to them.
IDirectDrawSurface* make_primary(IDirectDraw* ddraw) {
  DDSURFACEDESC desc = blank_desc();
  desc.dwFlags = DDSD_CAPS;
  desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
  IDirectDrawSurface* primary = nullptr;
  EXPECT_EQ(ddraw->CreateSurface(&desc, &primary, nullptr), DD_OK);
  return primary;
}

// Creates an off-screen surface in the kind of memory given by a DDSCAPS flag. No pixel format is
// named, so it follows the display's: 4 bytes per pixel on a 32-bit desktop. Passing an expected
// error lets a test check a refusal with the same helper.
IDirectDrawSurface* make_plain(IDirectDraw* ddraw, DWORD width, DWORD height, DWORD memory, HRESULT expected = DD_OK) {
  DDSURFACEDESC desc = blank_desc();
  desc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  desc.dwWidth = width;
  desc.dwHeight = height;
  desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN | memory;
  IDirectDrawSurface* surface = nullptr;
  EXPECT_EQ(ddraw->CreateSurface(&desc, &surface, nullptr), expected);
  return surface;
}

}  // namespace

// The DirectX version probe: the class by identifier, Initialize, the second DirectDraw
// interface and the third and fourth surface interfaces of a primary surface.
TEST(DirectDraw, ClassIdentifierObjectOffersEveryInterfaceVersion) {
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(CoCreateInstance(CLSID_DirectDraw, nullptr, CLSCTX_INPROC_SERVER, IID_IDirectDraw,
                             reinterpret_cast<void**>(&ddraw)),
            S_OK);
  // An object made through its class identifier starts out unusable: calls answer that it is not
  // initialized until Initialize succeeds, and that may be done once. Objects from
  // DirectDrawCreate, used in the other tests, need no such step.
  EXPECT_EQ(ddraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DDERR_NOTINITIALIZED);
  ASSERT_EQ(ddraw->Initialize(nullptr), DD_OK);
  EXPECT_EQ(ddraw->Initialize(nullptr), DDERR_ALREADYINITIALIZED);
  IDirectDraw2* ddraw2 = nullptr;
  ASSERT_EQ(ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2)), S_OK);
  ASSERT_EQ(ddraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DD_OK);
  IDirectDrawSurface* primary = make_primary(ddraw);
  ASSERT_NE(primary, nullptr);

  IDirectDrawSurface2* surface2 = nullptr;
  IDirectDrawSurface3* surface3 = nullptr;
  IDirectDrawSurface4* surface4 = nullptr;
  ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawSurface2, reinterpret_cast<void**>(&surface2)), S_OK);
  ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawSurface3, reinterpret_cast<void**>(&surface3)), S_OK);
  ASSERT_EQ(primary->QueryInterface(IID_IDirectDrawSurface4, reinterpret_cast<void**>(&surface4)), S_OK);
  // Every version leads back to the same surface and to the DirectDraw object behind it.
  IUnknown* identity = nullptr;
  // The first version is asked for through the fourth, so the comparison shows that the path back
  // ends at the very pointer the chain started from. QueryInterface adds a reference even then,
  // and it is released right after.
  ASSERT_EQ(surface4->QueryInterface(IID_IDirectDrawSurface, reinterpret_cast<void**>(&identity)), S_OK);
  EXPECT_EQ(identity, primary);
  identity->Release();
  void* behind = nullptr;
  // The surface returns its owner with a reference added, as an untyped pointer; it is cast back
  // to the first interface version so that it can be released.
  ASSERT_EQ(surface2->GetDDInterface(&behind), DD_OK);
  EXPECT_EQ(behind, ddraw);
  static_cast<IDirectDraw*>(behind)->Release();

  DDSURFACEDESC2 desc2{};
  desc2.dwSize = sizeof desc2;
  ASSERT_EQ(surface4->Lock(nullptr, &desc2, DDLOCK_WAIT, nullptr), DD_OK);
  DDSURFACEDESC desc = blank_desc();
  // Read through the first interface while the fourth still holds the lock: both versions must
  // describe the same memory, although their description records differ in type and size.
  ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc2.lPitch, desc.lPitch);
  EXPECT_EQ(desc2.ddsCaps.dwCaps, desc.ddsCaps.dwCaps);
  EXPECT_NE(desc2.lpSurface, nullptr);
  EXPECT_EQ(surface4->Unlock(nullptr), DD_OK);

  surface4->Release();
  surface3->Release();
  surface2->Release();
  primary->Release();
  ddraw2->Release();
  ddraw->Release();
  // Every interface pointer is released before COM is shut down for this thread.
  CoUninitialize();
}

// The vtable entry a virtual method fills. On the Itanium C++ ABI a pointer to a virtual member
// holds one plus the entry's byte offset.
template <class Method>
std::ptrdiff_t slot_of(Method method) {
  // Mirrors a pointer to a virtual member, which is two words: the encoded table offset and an
  // adjustment of the object pointer. The size check below stops the build where the
  // representation has another size.
  struct {
    std::uintptr_t pointer;
    std::ptrdiff_t adjustment;
  } raw;
  static_assert(sizeof method == sizeof raw);
  std::memcpy(&raw, &method, sizeof raw);
  // Flip, in slot 11, is stored as 1 + 11 * 8 = 89 with 8-byte pointers, and (89 - 1) / 8 gives 11
  // back. The result means something for virtual methods alone.
  return std::ptrdiff_t(raw.pointer - 1) / std::ptrdiff_t(sizeof(void*));
}

// Compiled programs call these methods by position, so a method added, dropped or moved would send
// their calls to the wrong one without any error at build time. Slots 0 to 2 belong to IUnknown,
// so each interface's own methods start at 3, and later versions add theirs after slot 35.
TEST(DirectDraw, SurfaceInterfacesKeepTheirSlotOrder) {
  const std::tuple<const char*, std::ptrdiff_t, std::ptrdiff_t> slots[] = {
      {"1 AddAttachedSurface", slot_of(&IDirectDrawSurface::AddAttachedSurface), 3},
      {"1 Flip", slot_of(&IDirectDrawSurface::Flip), 11},
      {"1 Lock", slot_of(&IDirectDrawSurface::Lock), 25},
      {"1 UpdateOverlayZOrder", slot_of(&IDirectDrawSurface::UpdateOverlayZOrder), 35},
      {"2 GetAttachedSurface", slot_of(&IDirectDrawSurface2::GetAttachedSurface), 12},
      {"2 PageUnlock", slot_of(&IDirectDrawSurface2::PageUnlock), 38},
      {"3 Unlock", slot_of(&IDirectDrawSurface3::Unlock), 32},
      {"3 SetSurfaceDesc", slot_of(&IDirectDrawSurface3::SetSurfaceDesc), 39},
      {"4 GetSurfaceDesc", slot_of(&IDirectDrawSurface4::GetSurfaceDesc), 22},
      {"4 GetDDInterface", slot_of(&IDirectDrawSurface4::GetDDInterface), 36},
      {"4 SetSurfaceDesc", slot_of(&IDirectDrawSurface4::SetSurfaceDesc), 39},
      {"4 ChangeUniquenessValue", slot_of(&IDirectDrawSurface4::ChangeUniquenessValue), 44},
  };
  for (const auto& [name, slot, expected] : slots) EXPECT_EQ(slot, expected) << name;
}

TEST(DirectDraw, EnumerationListsThePrimaryDriver) {
  HMODULE module = LoadLibraryA("ddraw.dll");
  // The function is looked up by name, as a program that does not link against the library would
  // do. Taking the type from the declaration keeps the cast in step with it.
  auto enumerate = reinterpret_cast<decltype(&DirectDrawEnumerateA)>(GetProcAddress(module, "DirectDrawEnumerateA"));
  ASSERT_NE(enumerate, nullptr);
  std::vector<std::pair<bool, std::string>> drivers;
  // The primary driver is the one reported with a null identifier. The description is copied into
  // a string during the call, so nothing depends on the callback's pointers afterwards.
  auto callback = [](GUID* guid, LPSTR description, LPSTR, LPVOID context) -> BOOL {
    static_cast<std::vector<std::pair<bool, std::string>>*>(context)->emplace_back(guid == nullptr, description);
    return TRUE;
  };
  ASSERT_EQ(enumerate(callback, &drivers), DD_OK);
  ASSERT_EQ(drivers.size(), 1u);
  EXPECT_TRUE(drivers[0].first);
  EXPECT_EQ(drivers[0].second, "Primary Display Driver");
  FreeLibrary(module);
}

TEST(DirectDraw, CapsTellTheCardFromTheEmulationAndCountVideoMemory) {
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  ASSERT_EQ(ddraw->SetCooperativeLevel(GetDesktopWindow(), DDSCL_NORMAL), DD_OK);
  DDCAPS driver{}, emulation{};
  driver.dwSize = emulation.dwSize = sizeof(DDCAPS);
  ASSERT_EQ(ddraw->GetCaps(&driver, &emulation), DD_OK);
  const DWORD both = DDCAPS_BLT | DDCAPS_BLTCOLORFILL;
  // DDCAPS_NOHARDWARE is in the mask but not in the expected value, so this also checks that the
  // bit is clear: the driver's record has to look like a real card.
  EXPECT_EQ(driver.dwCaps & (both | DDCAPS_NOHARDWARE), both);
  EXPECT_EQ(driver.dwCaps2 & DDCAPS2_CERTIFIED, DDCAPS2_CERTIFIED);
  EXPECT_EQ(emulation.dwCaps & both, both);
  EXPECT_EQ(emulation.dwVidMemTotal, 0u);
  EXPECT_EQ(driver.dwVidMemTotal, 8u << 20);
  IDirectDraw2* ddraw2 = nullptr;
  ASSERT_EQ(ddraw->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&ddraw2)), S_OK);
  DWORD total = 0, free_before = 0;
  DDSCAPS video{DDSCAPS_VIDEOMEMORY};
  ASSERT_EQ(ddraw2->GetAvailableVidMem(&video, &total, &free_before), DD_OK);
  EXPECT_EQ(free_before, driver.dwVidMemFree);

  // Video memory runs out; system memory does not.
  IDirectDrawSurface* held = make_plain(ddraw, 1024, 1024, DDSCAPS_VIDEOMEMORY);  // 4 MiB at 32 bits
  DWORD free_after = 0;
  ASSERT_EQ(ddraw2->GetAvailableVidMem(&video, &total, &free_after), DD_OK);
  EXPECT_EQ(free_before - free_after, 4u << 20);
  make_plain(ddraw, 1024, 1100, DDSCAPS_VIDEOMEMORY, MAKE_DDHRESULT(380));  // DDERR_OUTOFVIDEOMEMORY
  IDirectDrawSurface* system = make_plain(ddraw, 1024, 1024, DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(system, nullptr);
  system->Release();
  held->Release();

  // A record of an older, shorter layout is filled as far as it goes; a card can be made less able.
  norv::ddraw::inject_driver_caps(DDCAPS_BLT, DDCAPS_BANKSWITCHED);
  struct {
    DDCAPS caps;
    std::uint32_t guard;
  } shorter{};
  // The stated size ends just before dwSVBCaps, so that field lies outside the caller's record.
  // The marker put there must survive, because an older program would have other data at that
  // place.
  shorter.caps.dwSize = offsetof(DDCAPS, dwSVBCaps);
  shorter.caps.dwSVBCaps = 0xABCD;
  ASSERT_EQ(ddraw->GetCaps(&shorter.caps, nullptr), DD_OK);
  EXPECT_EQ(shorter.caps.dwCaps & (DDCAPS_BLT | DDCAPS_BANKSWITCHED), DDCAPS_BANKSWITCHED);
  EXPECT_EQ(shorter.caps.dwSVBCaps, 0xABCDu);
  // Eight bytes cannot hold any layout of the record, so the call is refused instead of being
  // filled in part.
  driver.dwSize = 8;
  EXPECT_EQ(ddraw->GetCaps(&driver, nullptr), DDERR_INVALIDPARAMS);
  // Injections are shared by the whole process and would otherwise change the card that later
  // tests see.
  norv::ddraw::clear_injections();
  ddraw2->Release();
  ddraw->Release();
}

TEST(DirectDraw, InjectedBusyCardAnswersUntilItIsDone) {
  FullScreen screen(8);
  using norv::ddraw::Busy;
  struct Case {
    Busy operation;
    HRESULT result;
  };
  const Case cases[] = {{Busy::flip, DDERR_WASSTILLDRAWING},        {Busy::flip_status, DDERR_SURFACEBUSY},
                        {Busy::vertical_blank, DDERR_WASSTILLDRAWING}, {Busy::blt, DDERR_SURFACEBUSY},
                        {Busy::blt_done, DDERR_WASSTILLDRAWING},      {Busy::can_blt, DDERR_SURFACEBUSY}};
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  auto call = [&](Busy operation) {
    switch (operation) {
      // Flip and the fill are asked without their wait flags, so a busy answer comes back to the
      // caller instead of being waited out.
      case Busy::flip: return screen.front->Flip(nullptr, 0);
      case Busy::flip_status: return screen.front->GetFlipStatus(DDGFS_ISFLIPDONE);
      case Busy::vertical_blank: return screen.ddraw->WaitForVerticalBlank(DDWAITVB_BLOCKBEGIN, nullptr);
      case Busy::blt: return screen.back->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
      case Busy::blt_done: return screen.back->GetBltStatus(DDGBS_ISBLTDONE);
      case Busy::can_blt: return screen.back->GetBltStatus(DDGBS_CANBLT);
    }
    // Reached for a value that is none of the listed operations. The error matches no expected
    // result, so such a case would fail.
    return E_FAIL;
  };
  for (const Case& c : cases) {
    // The injected answer is good for two calls: both report it and the third succeeds. That also
    // uses it up, so nothing is left over for the next case.
    norv::ddraw::inject_busy(c.operation, c.result, 2);
    EXPECT_EQ(call(c.operation), c.result);
    EXPECT_EQ(call(c.operation), c.result);
    EXPECT_EQ(call(c.operation), DD_OK);
  }
  // Asking whether a blit is done is not asking whether one can start.
  norv::ddraw::inject_busy(Busy::can_blt, DDERR_SURFACEBUSY, 1);
  // Asked first on purpose: if the two status questions shared one injection, this call would
  // receive the busy answer, and the next one would find it already used up.
  EXPECT_EQ(call(Busy::blt_done), DD_OK);
  EXPECT_EQ(call(Busy::can_blt), DDERR_SURFACEBUSY);
}

TEST(DirectDraw, InjectedPixelFormatIsWhatTheModeReports) {
  // Starts from the format normally reported, so that size, flags and bit count stay valid and the
  // three masks alone are odd: four bits each, a layout none of the display's own modes uses.
  DDPIXELFORMAT odd = norv::ddraw::reported_format(16);
  odd.dwRBitMask = 0x0F00;
  odd.dwGBitMask = 0x00F0;
  odd.dwBBitMask = 0x000F;
  norv::ddraw::inject_pixel_format(16, odd);
  FullScreen screen(16);
  DDPIXELFORMAT format{};
  format.dwSize = sizeof format;
  ASSERT_EQ(screen.front->GetPixelFormat(&format), DD_OK);
  EXPECT_EQ(format.dwRBitMask, 0x0F00u);
  DDSURFACEDESC mode = blank_desc();
  ASSERT_EQ(screen.ddraw->GetDisplayMode(&mode), DD_OK);
  EXPECT_EQ(mode.ddpfPixelFormat.dwGBitMask, 0x00F0u);
  norv::ddraw::clear_injections();
  // The same surface, not made again, answers with the usual 0xF800 once the injection is cleared.
  // The odd masks thus belong to the report and do not stay with surfaces made while they were in
  // force.
  ASSERT_EQ(screen.front->GetPixelFormat(&format), DD_OK);
  EXPECT_EQ(format.dwRBitMask, 0xF800u);
}

namespace {

// Counts the page faults served without disk access, which is what the first touch of fresh memory
// costs. The count is for the calling thread, so other threads do not blur it, and it keeps
// growing, so callers compare two readings.
long minor_faults_of_this_thread() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}

// Tells whether every byte is zero, including the padding up to the pitch. The lock asks for
// reading only, so that looking is not itself a write. The search stops after the first row that
// holds something, but the unlock is still reached.
bool all_zero(IDirectDrawSurface* surface) {
  DDSURFACEDESC desc = blank_desc();
  EXPECT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface);
  bool zero = true;
  for (DWORD y = 0; y < desc.dwHeight && zero; ++y, row += desc.lPitch)
    zero = std::all_of(row, row + desc.lPitch, [](std::uint8_t byte) { return byte == 0; });
  EXPECT_EQ(surface->Unlock(nullptr), DD_OK);
  return zero;
}

}  // namespace

// A new surface reads black, yet its memory is not written until it is drawn into: fresh pages
// are already zero, so making a large surface touches few of them.
TEST(DirectDraw, NewSurfaceReadsBlackWithoutItsPagesBeingTouched) {
  IDirectDraw* ddraw = nullptr;
  ASSERT_EQ(DirectDrawCreate(nullptr, &ddraw, nullptr), DD_OK);
  ASSERT_EQ(ddraw->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
  constexpr DWORD kSide = 1024;
  // 1024 * 1024 pixels of 4 bytes in pages of 4096 bytes make 1024 pages. The limit of a quarter,
  // 256, leaves room for bookkeeping but not for a pass that writes the whole surface.
  constexpr long kPages = long(kSide) * kSide * 4 / 4096;

  // A surface drawn white and let go leaves no trace in the next one.
  IDirectDrawSurface* drawn = make_plain(ddraw, kSide, kSide, DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(drawn, nullptr);
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = 0xFFFFFFFF;
  ASSERT_EQ(drawn->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
  drawn->Release();

  const long before = minor_faults_of_this_thread();
  IDirectDrawSurface* fresh = make_plain(ddraw, kSide, kSide, DDSCAPS_SYSTEMMEMORY);
  // Taken before the contents are looked at, since reading them touches the pages too and would be
  // counted.
  const long faults = minor_faults_of_this_thread() - before;
  ASSERT_NE(fresh, nullptr);
  EXPECT_LT(faults, kPages / 4);
  EXPECT_TRUE(all_zero(fresh));
  fresh->Release();

  IDirectDrawSurface* primary = make_primary(ddraw);
  ASSERT_NE(primary, nullptr);
  EXPECT_TRUE(all_zero(primary));
  primary->Release();
  ddraw->Release();
}

namespace {

// Fills the whole surface, as a null rectangle means all of it; the colour is in the surface's own
// pixel format. The fatal assertion returns from this helper alone, so the calling test records
// the failure and carries on.
void colour_fill(IDirectDrawSurface* surface, DWORD colour) {
  DDBLTFX fx{};
  fx.dwSize = sizeof fx;
  fx.dwFillColor = colour;
  ASSERT_EQ(surface->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL | DDBLT_WAIT, &fx), DD_OK);
}

}  // namespace

// Clearing a surface nothing was written into leaves its pages alone, and clearing one that was
// written into by any means makes it black again.
TEST(DirectDraw, ClearingToBlackAfterEveryKindOfWriteReadsBlack) {
  FullScreen screen(32);
  constexpr DWORD kSide = 1024;
  constexpr long kPages = long(kSide) * kSide * 4 / 4096;
  IDirectDrawSurface* fresh = make_plain(screen.ddraw, kSide, kSide, DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(fresh, nullptr);
  const long before = minor_faults_of_this_thread();
  // Writing zeros over the surface would fault in all 1024 pages. Staying under 256 shows that the
  // clear noticed there was nothing to erase.
  colour_fill(fresh, 0);
  EXPECT_LT(minor_faults_of_this_thread() - before, kPages / 4);
  EXPECT_TRUE(all_zero(fresh));
  fresh->Release();

  IDirectDrawSurface* drawn = make_plain(screen.ddraw, 640, 480, DDSCAPS_SYSTEMMEMORY);
  ASSERT_NE(drawn, nullptr);
  colour_fill(drawn, 0x00123456);
  // The three ways in which pixels change: a fill, a direct write under a lock, and a copy from
  // another surface. A way that did not mark the surface as written would let the later clear be
  // skipped and leave its pixels behind.
  const std::function<void(IDirectDrawSurface*)> writes[] = {
      [](IDirectDrawSurface* s) { colour_fill(s, 0x00FF00FF); },
      [](IDirectDrawSurface* s) {
        DDSURFACEDESC desc = blank_desc();
        ASSERT_EQ(s->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
        // A single byte is the smallest write that has to count. Offset 7 is the top byte of the
        // second pixel, which carries no colour at 32 bits, so the comparison by bytes is what
        // finds it.
        static_cast<std::uint8_t*>(desc.lpSurface)[desc.lPitch * 100 + 7] = 0x80;
        ASSERT_EQ(s->Unlock(nullptr), DD_OK);
      },
      [drawn](IDirectDrawSurface* s) {
        RECT part{10, 20, 30, 40};
        ASSERT_EQ(s->BltFast(5, 5, drawn, &part, DDBLTFAST_WAIT), DD_OK);
      },
  };
  const char* names[] = {"a colour fill", "a lock", "a copy"};
  for (std::size_t i = 0; i < std::size(writes); ++i) {
    IDirectDrawSurface* target = make_plain(screen.ddraw, 640, 480, DDSCAPS_SYSTEMMEMORY);
    ASSERT_NE(target, nullptr);
    writes[i](target);
    // Shows that the write arrived. Without this the check after the clear would also pass on a
    // surface that had never been changed.
    EXPECT_FALSE(all_zero(target)) << names[i];
    colour_fill(target, 0);
    EXPECT_TRUE(all_zero(target)) << names[i];
    target->Release();
  }
  drawn->Release();

  // A drawn back buffer flipped to the front takes its state along: clearing the front clears it.
  colour_fill(screen.back, 0x00FFFFFF);
  // The flip exchanges the buffers' contents, and the record of having been written must move with
  // them. If it stayed behind, the front would count as untouched and clearing it would leave it
  // white.
  ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);
  EXPECT_FALSE(all_zero(screen.front));
  colour_fill(screen.front, 0);
  EXPECT_TRUE(all_zero(screen.front));
}

// The screen's pages are all mapped by its first written lock, so that a writer cutting its work
// into short timed slices (a fade) spends none of them on page faults; the back buffer likewise.
// (Faults are counted against a quarter of the pages: a sanitizer's shadow of the memory takes
// its own, an eighth.)
TEST(DirectDraw, WritingTheScreenThroughALockTakesNoPageFaults) {
  FullScreen screen(32);
  // 640 * 480 * 4 / 4096 is 300 pages, so fewer than 75 faults are allowed for each surface.
  constexpr long kPages = 640L * 480 * 4 / 4096;
  for (IDirectDrawSurface* surface : {screen.front, screen.back}) {
    DDSURFACEDESC desc = blank_desc();
    ASSERT_EQ(surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
    auto* row = static_cast<std::uint8_t*>(desc.lpSurface);
    // Read after the lock has returned, so the cost of mapping the pages falls outside the count
    // and the writing alone is measured.
    const long before = minor_faults_of_this_thread();
    for (DWORD y = 0; y < desc.dwHeight; ++y, row += desc.lPitch) std::memset(row, 0x5A, desc.dwWidth * 4);
    const long faults = minor_faults_of_this_thread() - before;
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK);
    EXPECT_LT(faults, kPages / 4) << (surface == screen.front ? "front" : "back");
  }
}

// On the virtual clock a visible surface held locked and written is shown once, when it is
// unlocked, however many blanks pass while its writer sleeps: a paced writer cuts its slices by
// the processor's counter, and the captured frames must not depend on how fast that ran.
TEST(DirectDrawScanOut, OnTheVirtualClockALockedSurfaceIsShownWhenItIsUnlocked) {
  ASSERT_TRUE(norv::clock::is_virtual());
  const std::filesystem::path folder = norv::test::fresh_dir("capture");
  setenv("NORV_CAPTURE", folder.c_str(), 1);
  {
    FullScreen screen(16);
    ASSERT_EQ(screen.front->Flip(nullptr, DDFLIP_WAIT), DD_OK);  // now on a blank, showing black
    DDSURFACEDESC locked = blank_desc();
    ASSERT_EQ(screen.front->Lock(nullptr, &locked, DDLOCK_WAIT, nullptr), DD_OK);
    // Each sleep of 20 ms is longer than a field of about 16.7 ms, so a blank passes during every
    // one of them. On the real clock each would show a partly written screen; here none may.
    for (int slice = 0; slice < 4; ++slice) {
      norv::test::write_white_rows(locked, slice * 100, 100);
      Sleep(20);
    }
    ASSERT_EQ(screen.front->Unlock(nullptr), DD_OK);
  }
  unsetenv("NORV_CAPTURE");
  const std::vector<std::filesystem::path> files = captured(folder);
  // One frame is the black of the flip and the other is the unlock's. The four sleeps take 80 ms,
  // or 4.8 fields, so the unlock is shown at the fifth blank after the flip, about 83.3 ms on; the
  // tolerance of 1 µs below covers the rounding of the field length and file times.
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(norv::test::white_down_to(files[0], 0));
  EXPECT_TRUE(norv::test::white_down_to(files[1], 400));
  // The next blank after the unlock, 80 ms of sleeps after the flip's.
  EXPECT_NEAR(norv::test::shown_at_us(files[1]) - norv::test::shown_at_us(files[0]), 5 * norv::test::kFieldUs, 1);
}
