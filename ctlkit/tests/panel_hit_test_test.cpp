// The panel window's hit test as a table: a skinned panel with rounded corners, a sizing border
// of 8 and the window-button areas of its background, in a window larger than the background
// (so the picture and the shape are stretched), probed near every side and corner within and
// beyond the border, on every button, maximized, left of the screen, and without a caption area.
#include <gtest/gtest.h>

#include <string>

#include "ctlkit/classes.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

constexpr int kPictureWidth = 200, kPictureHeight = 120;
// The probes to the right of column 100 or below row 60 land on stretched coordinates, so a
// rectangle given in the picture moves by up to 60 x 30 before the hit test compares it. The
// picture's close area, columns 176 to 194, is therefore probed at 236 to 254.
constexpr int kWindowWidth = 260, kWindowHeight = 150;  // stretched by 60 x 30 at (100, 60)

enum class Placing { normal, maximized, left_of_screen, without_caption };

// The probe is relative to the window's top-left corner, not the screen's, so one row reads the
// same wherever the host is placed. The test adds the window's position just before sending the
// message.
struct Case {
  const char* name;
  Placing placing;
  POINT at;  // window coordinates
  LRESULT expected;
};

// Both the result and the expectation pass through here, so a failure prints two names instead of
// two numbers. A code without a name becomes its decimal text, which still differs from the named
// ones, so comparing strings is as strict as comparing codes.
std::string HitName(LRESULT hit) {
  switch (hit) {
    case HTNOWHERE: return "HTNOWHERE";
    case HTCLIENT: return "HTCLIENT";
    case HTCAPTION: return "HTCAPTION";
    case HTMINBUTTON: return "HTMINBUTTON";
    case HTMAXBUTTON: return "HTMAXBUTTON";
    case HTLEFT: return "HTLEFT";
    case HTRIGHT: return "HTRIGHT";
    case HTTOP: return "HTTOP";
    case HTTOPLEFT: return "HTTOPLEFT";
    case HTTOPRIGHT: return "HTTOPRIGHT";
    case HTBOTTOM: return "HTBOTTOM";
    case HTBOTTOMLEFT: return "HTBOTTOMLEFT";
    case HTBOTTOMRIGHT: return "HTBOTTOMRIGHT";
    case HTCLOSE: return "HTCLOSE";
    default: return std::to_string(hit);
  }
}

TEST(PanelHitTest, EdgesButtonsAndCaptionOfASkinnedPanel) {
  // With a border of 8, (256, 75) lies 4 from the right side and hits it, while (248, 75) lies 12
  // away and is client. (9, 9) is farther than 8 from both straight sides, so it counts as a
  // corner through the rounded outline. The maximized probes suit a window 1024 wide: the shift is
  // then 1024 - 200 = 824, and the close area's middle, 185, lands at 1009.
  const Case cases[] = {
      {"left side within the border", Placing::normal, {3, 75}, HTLEFT},
      {"left side on the edge", Placing::normal, {0, 75}, HTLEFT},
      {"left side beyond the border", Placing::normal, {12, 75}, HTCLIENT},
      {"right side within the border", Placing::normal, {256, 75}, HTRIGHT},
      {"right side beyond the border", Placing::normal, {248, 75}, HTCLIENT},
      {"top side within the border", Placing::normal, {130, 2}, HTTOP},
      {"bottom side within the border", Placing::normal, {130, 147}, HTBOTTOM},
      {"bottom side beyond the border", Placing::normal, {130, 139}, HTCLIENT},
      {"top-left corner, by the rounding", Placing::normal, {9, 9}, HTTOPLEFT},
      {"top-right corner, by the rounding", Placing::normal, {250, 9}, HTTOPRIGHT},
      {"bottom-left corner, by the rounding", Placing::normal, {9, 140}, HTBOTTOMLEFT},
      {"bottom-right corner, by the rounding", Placing::normal, {250, 140}, HTBOTTOMRIGHT},
      {"top-left corner, beyond the border", Placing::normal, {20, 20}, HTCAPTION},
      {"cut off by the rounding", Placing::normal, {1, 1}, HTNOWHERE},
      {"close area, moved right with the picture", Placing::normal, {245, 15}, HTCLOSE},
      {"maximize area", Placing::normal, {222, 15}, HTMAXBUTTON},
      {"minimize area", Placing::normal, {200, 15}, HTMINBUTTON},
      {"where the close area lies in the picture itself", Placing::normal, {185, 15}, HTCAPTION},
      {"caption, in the repeated band", Placing::normal, {130, 15}, HTCAPTION},
      {"caption", Placing::normal, {50, 15}, HTCAPTION},
      {"below the caption", Placing::normal, {50, 100}, HTCLIENT},
      {"maximized: no left edge", Placing::maximized, {2, 300}, HTCLIENT},
      {"maximized: no top edge and no caption", Placing::maximized, {500, 2}, HTCLIENT},
      {"maximized: no caption", Placing::maximized, {50, 15}, HTCLIENT},
      {"maximized: the close area at the screen's right", Placing::maximized, {1009, 15}, HTCLOSE},
      {"maximized: the maximize area restores", Placing::maximized, {986, 15}, HTMAXBUTTON},
      {"left of the screen: left side", Placing::left_of_screen, {3, 75}, HTLEFT},
      {"left of the screen: bottom-left corner", Placing::left_of_screen, {9, 140}, HTBOTTOMLEFT},
      {"left of the screen: caption", Placing::left_of_screen, {50, 15}, HTCAPTION},
      {"an empty caption area: no caption", Placing::without_caption, {50, 15}, HTCLIENT},
      {"an empty caption area: the close area still closes", Placing::without_caption, {245, 15}, HTCLOSE},
      {"an empty caption area: the edges stay", Placing::without_caption, {130, 2}, HTTOP},
  };
  // Declared before the loop so that the pictures outlive the panels that use them.
  Pictures pictures;
  for (const Case& c : cases) {
    PanelPtr panel = MakePanel();
    ControlPtr child = MakeChild(10, 10);
    ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
    ctlkit::PanelProperties& p = panel->properties();
    p.sizingBorder = 8;
    // The three button areas are in picture coordinates and lie right of the stretch column and
    // above the stretch row, so in the normal window they move 60 to the right and not down.
    // Minimize, 132 to 150, answers at 192 to 210.
    p.closeRect = RECT{176, 6, 194, 24};
    p.maximizeRect = RECT{154, 6, 172, 24};
    p.minimizeRect = RECT{132, 6, 150, 24};
    // An empty rectangle switches the caption off. The full one spans the picture's width, so it
    // grows with the stretch and also covers the repeated band at (130, 15).
    p.captionRect = c.placing == Placing::without_caption ? RECT{} : RECT{0, 0, kPictureWidth, 30};
    INorvRegion* shape = RoundedRegion(kPictureWidth, kPictureHeight, 24);
    panel->SetLookRegion(0, shape);
    shape->Release();
    // At -100 the probes near the left side have negative screen coordinates, which checks that
    // the hit test reads the packed 16-bit halves as signed. A probe at screen x -97 travels as
    // 0xFF9F.
    const int x = c.placing == Placing::left_of_screen ? -100 : 100;
    Host host(kWindowWidth, kWindowHeight, x, 80);
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    panel->ApplyPanelRegion();  // as loading a panel file does
    // The child sits at (10, 10) and would answer for its own window.
    child->DestroyWindow();
    ASSERT_EQ(panel->SetBackground(pictures.Make(kPictureWidth, kPictureHeight, [](LONG, LONG) { return RGB(90, 90, 90); })),
              S_OK);
    if (c.placing == Placing::maximized) ShowWindow(host.hwnd(), SW_MAXIMIZE);
    Settle();
    RECT window{};
    // Read after maximizing and settling, because the probe has to be offset by the window's final
    // position.
    GetWindowRect(host.hwnd(), &window);
    // WM_NCHITTEST carries screen coordinates, x in the low word and y in the high word.
    const LPARAM at = MAKELPARAM(window.left + c.at.x, window.top + c.at.y);
    const LRESULT hit = SendMessageA(host.hwnd(), WM_NCHITTEST, 0, at);
    EXPECT_EQ(HitName(hit), HitName(c.expected)) << c.name;
    // The host is declared after the panel and so is destroyed first; the panel leaves the window
    // while that window still exists.
    panel->RemoveFromWindow();
  }
}

}  // namespace
