// The panel window on a desktop of 256 colours: putting the panel in realizes the library
// palette; a palette that another window realized is taken back when the host is asked for its
// palette (and the host repaints); another window's palette change repaints the host, while the
// host's own and its children's do not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "panel_fixture.h"
#include "win/gdi.h"
#include "win/user_constants.h"

namespace {

const bool kEightBitScreen = (setenv("NORV_SCREEN_DEPTH", "8", 1), true);

using namespace panel_test;

// Realizes a palette of greys in the foreground of `window`, taking the system's free entries.
void RealizeGreys(HWND window) {
  std::vector<BYTE> block(sizeof(LOGPALETTE) + 235 * sizeof(PALETTEENTRY));
  auto* palette = reinterpret_cast<LOGPALETTE*>(block.data());
  palette->palVersion = 0x300;
  palette->palNumEntries = 236;
  for (int i = 0; i < 236; ++i)
    palette->palPalEntry[i] = PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), PC_NOCOLLAPSE};
  HPALETTE greys = CreatePalette(palette);
  HDC dc = GetDC(window);
  HPALETTE previous = SelectPalette(dc, greys, FALSE);
  RealizePalette(dc);
  SelectPalette(dc, previous, TRUE);
  ReleaseDC(window, dc);
  DeleteObject(greys);
}

bool NeedsPaint(HWND hwnd) {
  RECT update{};
  return GetUpdateRect(hwnd, &update, FALSE) != FALSE;
}

TEST(PanelPalette, TheHostTakesTheLibraryPaletteBackAndRepaints) {
  ASSERT_TRUE(kEightBitScreen);
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(120, 80);
  Host other(40, 40, 400, 300);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  Settle();
  EXPECT_EQ(SendMessageA(host.hwnd(), WM_QUERYNEWPALETTE, 0, 0), 0) << "realized when the panel went in";
  EXPECT_FALSE(NeedsPaint(host.hwnd())) << "nothing changed, nothing to repaint";

  RealizeGreys(other.hwnd());
  EXPECT_GT(SendMessageA(host.hwnd(), WM_QUERYNEWPALETTE, 0, 0), 0);
  EXPECT_TRUE(NeedsPaint(host.hwnd()));
  Settle();

  SendMessageA(host.hwnd(), WM_PALETTECHANGED, WPARAM(other.hwnd()), 0);
  EXPECT_TRUE(NeedsPaint(host.hwnd())) << "another window's change";
  Settle();
  EXPECT_EQ(SendMessageA(host.hwnd(), WM_PALETTECHANGED, WPARAM(child->window()), 0), 0);
  EXPECT_FALSE(NeedsPaint(host.hwnd())) << "its child's own change";
  panel->RemoveFromWindow();
}

}  // namespace
