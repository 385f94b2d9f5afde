// The panel window on a desktop of 16 colours: once a panel went into a window there, panels
// render their faces with style 0 from then on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "panel_fixture.h"

namespace {

const bool kFourBitScreen = (setenv("NORV_SCREEN_DEPTH", "4", 1), true);

using namespace panel_test;

TEST(PanelLowColour, PanelsRenderWithStyleZeroOnceOneWentIntoAWindow) {
  ASSERT_TRUE(kFourBitScreen);
  EXPECT_TRUE(ctlkit::PanelColourDepthOn()) << "until a panel goes into a window";
  PanelPtr first = MakePanel();
  PanelPtr second = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(first->AddControl(child.get(), 0), S_OK);
  Host host(80, 60);
  ASSERT_EQ(first->PutInWindow(host.hwnd(), nullptr), S_OK);
  EXPECT_FALSE(ctlkit::PanelColourDepthOn());
  first->RemoveFromWindow();

  // A panel that was never in a window paints with style 0 too.
  ASSERT_EQ(second->properties().renderStyle, 1u);
  Dib target(20, 20);
  const RECT area{0, 0, 20, 20};
  const POINT at{0, 0};
  ASSERT_EQ(second->Paint(target.GetInfo(), target.GetBits(), &area, &at), S_OK);
  EXPECT_EQ(second->properties().renderStyle, 0u);
}

}  // namespace
