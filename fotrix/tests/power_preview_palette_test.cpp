// The power preview on a 256-colour desktop: the control palette is realised while the picture
// is drawn, so a colour of the palette that the fixed colours lack shows exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "dialogs/power_preview.h"
#include "norv/desktop_test.h"
#include "power_preview_support.h"
#include "view/control_palette.h"

namespace fotrix {
namespace {

const bool kEightBitScreen = (setenv("NORV_SCREEN_DEPTH", "8", 1), true);

TEST(PowerPreviewPalette, DrawsThroughTheControlPaletteOnAPaletteDisplay) {
  ASSERT_TRUE(kEightBitScreen);
  ASSERT_TRUE(CreateControlPalette());
  // A colour of the control palette (its channels step by 0x33) that is none of the fixed ones.
  const std::uint32_t colour = 0x336699;
  test::RecordingDevice device;
  device.one_colour = colour;
  const struct {
    const char* name;
    HPALETTE palette;
    bool exact;
  } cases[] = {// First without: once realised, the palette's colours stay in the system palette.
               {"without a palette", nullptr, false},
               {"with the control palette", GetControlPalette(), true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Owner owner;
    owner.palette = c.palette;
    CWnd parent;
    parent.CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 200}, nullptr, 0);
    {
      CPowerPreviewWnd preview(parent.m_hWnd, RECT{0, 0, 160, 120}, 1, &owner, [&](REFCLSID, IFotrixProcess** out) {
        device.AddRef();
        *out = &device;
        return S_OK;
      });
      preview.ShowWindow(SW_SHOW);
      preview.TakeRawData(test::kRawBlock);
      preview.ProcessAll();
      preview.Invalidate();
      norv::desktop::run_until_idle();
      const auto shown = norv::desktop::capture_window(parent.m_hWnd);
      EXPECT_EQ(shown.at(80, 60) == colour, c.exact) << std::hex << shown.at(80, 60);
    }
    parent.DestroyWindow();
  }
  DeleteControlPalette();
}

}  // namespace
}  // namespace fotrix
