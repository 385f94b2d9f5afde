// The full-screen picture window on an 8-bit desktop: the control palette is selected in the
// background while the picture is drawn, and put back afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "test_pictures.h"
#include "view/full_screen_picture_window.h"
#include "win/gdi_window.h"

namespace fotrix {
namespace {

const bool kEightBitScreen = (setenv("NORV_SCREEN_DEPTH", "8", 1), true);

TEST(FullScreenPalette, SelectsTheControlPaletteWhileDrawingOnAPaletteDesktop) {
  ASSERT_TRUE(kEightBitScreen);
  const HDC screen = GetDC(nullptr);
  ASSERT_NE(GetDeviceCaps(screen, RASTERCAPS) & RC_PALETTE, 0);
  ReleaseDC(nullptr, screen);

  std::vector<BYTE> block(sizeof(LOGPALETTE) + 3 * sizeof(PALETTEENTRY));
  auto* entries = reinterpret_cast<LOGPALETTE*>(block.data());
  entries->palVersion = 0x300;
  entries->palNumEntries = 4;
  for (int at = 0; at < 4; ++at) entries->palPalEntry[at] = {BYTE(at * 60), 0x20, BYTE(255 - at * 60), 0};
  const HPALETTE palette = CreatePalette(entries);
  ASSERT_NE(palette, nullptr);
  {
    FullScreenPictureWindow screen_window(nullptr, palette);
    IPicture* picture = test::MakePicture(16, 16);
    ASSERT_NE(picture, nullptr);
    test::PaletteWitness witness(picture);
    ASSERT_TRUE(screen_window.ShowPicture(&witness, 16, 16, false));
    InvalidateRect(screen_window.window(), nullptr, TRUE);
    UpdateWindow(screen_window.window());
    EXPECT_EQ(witness.renders, 1);
    EXPECT_EQ(witness.seen, palette);
    // The window's own device context holds its earlier palette again.
    const HDC dc = GetDC(screen_window.window());
    EXPECT_NE(GetCurrentObject(dc, OBJ_PAL), palette);
    ReleaseDC(screen_window.window(), dc);
    screen_window.SetPicture(nullptr);
    picture->Release();
  }
  DeleteObject(palette);
}

}  // namespace
}  // namespace fotrix
