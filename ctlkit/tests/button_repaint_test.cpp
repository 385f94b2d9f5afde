// A control keeps its drawn face between paints: a repaint that changes nothing puts the kept face
// back without drawing it again, and any change of what the face shows (state, text, look, size,
// lighting, the pixels under it) draws it again, so a kept face is never shown stale.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/look_config.h"
#include "ctlkit/render_engine.h"
#include "norv/test_support.h"

namespace {

using button_test::ControlPtr;
using button_test::FaceOver;
using button_test::MakeControl;
using norv::desktop::Image;
using namespace panel_test;

ControlPtr PlayButton() {
  ControlPtr button = MakeControl(CLSID_NorvButton);
  button->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Play"));
  button->SetAttribute(ctlkit::kAttrBorderX, 8);
  button->SetAttribute(ctlkit::kAttrBorderY, 4);
  button->SetAttribute(ctlkit::kAttrGlowSpill, 2);
  return button;
}

bool Same(const Image& a, const Image& b) {
  return a.width == b.width && a.height == b.height && a.pixels == b.pixels;
}

// Two 30 x 30 children at (10,10) and (60,10) of a panel in a 120 x 60 host over a gradient.
struct TwoChildPanel {
  Pictures pictures;
  PanelPtr panel = MakePanel();
  ControlPtr left = MakeChild(30, 30);
  ControlPtr right = MakeChild(30, 30);
  Host host{120, 60};

  // Puts the children into the panel and the panel into the host, and lets it paint.
  void Show() {
    ASSERT_EQ(panel->AddControl(left.get(), 0), S_OK);
    FixLastChild(*panel, 10, 10);
    ASSERT_EQ(panel->AddControl(right.get(), 0), S_OK);
    FixLastChild(*panel, 60, 10);
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    ASSERT_EQ(panel->SetBackground(pictures.Make(120, 60, [](LONG x, LONG y) { return RGB(x * 2, y * 4, 90); })), S_OK);
    Settle();
  }
};

struct Change {
  const char* what;
  std::function<void(INorvControl*)> apply;
  // Where on the backdrop the changed face is painted (the pixels under it).
  int x = 20, y = 20;
};

// Each change is made to a button that has just been painted (so its face is kept); its next
// paint must show the change exactly as a button made with that change from the start shows it.
TEST(ButtonRepaint, EveryChangeOfWhatTheFaceShowsIsDrawnAgain) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  const Change changes[] = {
      {"pressed", [](INorvControl* b) { b->SetState(ctlkit::kStateOn, ctlkit::kStateOn); }},
      {"highlighted", [](INorvControl* b) { b->SetState(ctlkit::kStateHighlighted, ctlkit::kStateHighlighted); }},
      {"text", [](INorvControl* b) { b->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Stop")); }},
      {"face colour", [](INorvControl* b) { b->SetAttribute(ctlkit::kAttrColor, RGB(200, 40, 40)); }},
      {"text colour", [](INorvControl* b) { b->SetAttribute(ctlkit::kAttrTextColor, RGB(250, 250, 0)); }},
      {"size", [](INorvControl* b) { b->SetAttribute(ctlkit::kAttrBorderX, 14); }},
      {"background", [](INorvControl*) {}, 90, 60},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    ControlPtr button = PlayButton();
    const Image before = FaceOver(button.get(), 20, 20);
    ASSERT_TRUE(Same(FaceOver(button.get(), 20, 20), before)) << "an unchanged face paints the same";
    change.apply(button.get());
    const Image after = FaceOver(button.get(), change.x, change.y);

    ControlPtr fresh = PlayButton();
    change.apply(fresh.get());
    const Image wanted = FaceOver(fresh.get(), change.x, change.y);
    EXPECT_FALSE(Same(wanted, before)) << "the change shows";
    EXPECT_TRUE(Same(after, wanted)) << "the kept face was shown stale";
  }
}

// In a panel in its window: repainting the whole window draws no face again and shows the same
// picture; a change of state draws that control's face again (once for the panel's picture and
// once for its own window's), and the other's not at all.
TEST(ButtonRepaint, RepaintingAnUnchangedPanelDrawsNoFaceAgain) {
  TwoChildPanel shown;
  ASSERT_NO_FATAL_FAILURE(shown.Show());
  const PanelPtr& panel = shown.panel;
  const Host& host = shown.host;
  auto* changed = static_cast<TestControl*>(shown.left.get());
  auto* still = static_cast<TestControl*>(shown.right.get());
  const Image first = norv::desktop::capture_window(host.hwnd());
  const int changed_renders = changed->renders, still_renders = still->renders;
  ASSERT_GT(changed_renders, 0);

  const auto repaint_whole_window = [&] {
    for (int i = 0; i < 3; ++i) {
      InvalidateRect(host.hwnd(), nullptr, FALSE);
      UpdateWindow(host.hwnd());
    }
  };
  repaint_whole_window();
  EXPECT_EQ(changed->renders, changed_renders);
  EXPECT_EQ(still->renders, still_renders);
  EXPECT_TRUE(Same(norv::desktop::capture_window(host.hwnd()), first));

  changed->SetState(ctlkit::kStateHighlighted, ctlkit::kStateHighlighted);
  Settle();
  repaint_whole_window();
  const int renders_after_change = changed->renders;
  EXPECT_GT(renders_after_change, changed_renders);
  EXPECT_LE(renders_after_change, changed_renders + 2) << "at most once for each place";
  repaint_whole_window();
  EXPECT_EQ(changed->renders, renders_after_change);
  EXPECT_EQ(still->renders, still_renders);
  const Image highlighted = norv::desktop::capture_window(host.hwnd());
  POINT at{};
  ASSERT_EQ(changed->GetPosition(&at), S_OK);
  const std::uint32_t centre = highlighted.at(at.x + 15, at.y + 15);
  EXPECT_GT(centre >> 16, 0xA0u) << std::hex << centre << ": the highlighted control's yellow disc";
  EXPECT_LT(centre & 0xFF, 0x60u) << std::hex << centre;
  ASSERT_EQ(still->GetPosition(&at), S_OK);
  EXPECT_EQ(highlighted.at(at.x + 15, at.y + 15), first.at(at.x + 15, at.y + 15));
  panel->RemoveFromWindow();
}

// Whatever else reaches the host window's pixels between two paints of an unchanged panel (its
// kept picture then goes out again only where they were drawn over), the repaint leaves the
// window as the first whole paint did.
TEST(ButtonRepaint, ARepaintPutsBackWhatElseDrewIntoThePanelsWindow) {
  struct Route {
    const char* what;
    std::function<void(Host&)> reach;
  };
  const Route routes[] = {
      {"a fill through a client DC",
       [](Host& host) {
         HDC dc = GetDC(host.hwnd());
         const RECT area{0, 0, 50, 25};
         FillRect(dc, &area, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         ReleaseDC(host.hwnd(), dc);
       }},
      {"a present through a window DC",
       [](Host& host) {
         BITMAPINFO info{};
         info.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 40, 20, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
         const std::vector<BYTE> bits(40 * 3 * 20, 0x5A);
         HDC dc = GetWindowDC(host.hwnd());
         SetDIBitsToDevice(dc, 70, 35, 40, 20, 0, 0, 0, 20, bits.data(), &info, DIB_RGB_COLORS);
         ReleaseDC(host.hwnd(), dc);
       }},
      {"a scroll",
       [](Host& host) {
         const RECT area{0, 0, 120, 60};
         ScrollWindowEx(host.hwnd(), 5, 3, &area, &area, nullptr, nullptr, 0);
       }},
      {"the window moved",
       [](Host& host) { SetWindowPos(host.hwnd(), nullptr, 80, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER); }},
      {"the window shrunk and grown again",
       [](Host& host) {
         host.Resize(60, 30);
         Settle();
         host.Resize(120, 60);
         Settle();
       }},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.what);
    TwoChildPanel shown;
    ASSERT_NO_FATAL_FAILURE(shown.Show());
    const PanelPtr& panel = shown.panel;
    Host& host = shown.host;
    const auto repaint_whole_window = [&] {
      InvalidateRect(host.hwnd(), nullptr, FALSE);
      UpdateWindow(host.hwnd());
    };
    repaint_whole_window();
    const Image first = norv::desktop::capture_window(host.hwnd());
    repaint_whole_window();
    route.reach(host);
    repaint_whole_window();
    EXPECT_TRUE(Same(norv::desktop::capture_window(host.hwnd()), first));
    panel->RemoveFromWindow();
  }
}

// The panel's kept picture is shown again only while nothing it was painted from has changed: a
// new background, a child moved or hidden shows on the next repaint of the whole window; and
// showing the kept picture counts as painting the children, whose own windows then owe no paint.
TEST(ButtonRepaint, APanelShowsItsKeptPictureOnlyWhileNothingItShowsHasChanged) {
  constexpr COLORREF kRed = RGB(200, 30, 30), kGreen = RGB(30, 200, 30);
  constexpr std::uint32_t kRedPixel = 0xC81E1E, kGreenPixel = 0x1EC81E;
  struct Case {
    const char* what;
    std::function<void(NorvPanel&, TestControl&, Pictures&)> change;
    std::uint32_t corner;           // the background in the window's corner
    bool old_place_shows_background;  // where the child's centre was
    bool disc_shown;                // where the child is now
  };
  const Case cases[] = {
      {"background",
       [&](NorvPanel& panel, TestControl&, Pictures& pictures) {
         panel.SetBackground(pictures.Make(120, 60, [&](LONG, LONG) { return kGreen; }));
       },
       kGreenPixel, false, true},
      {"moved", [](NorvPanel&, TestControl& child, Pictures&) { const POINT to{70, 20}; child.SetPosition(&to); },
       kRedPixel, true, true},
      {"hidden",
       [](NorvPanel& panel, TestControl& child, Pictures&) {
         INorvControl* hide[] = {&child};
         panel.SetControlsHidden(nullptr, 0, hide, 1);
       },
       kRedPixel, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pictures pictures;
    PanelPtr panel = MakePanel();
    ControlPtr child_object = MakeChild(30, 30);
    ASSERT_EQ(panel->AddControl(child_object.get(), 0), S_OK);
    FixLastChild(*panel, 10, 10);
    auto& child = *static_cast<TestControl*>(child_object.get());
    Host host(120, 60);
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    ASSERT_EQ(panel->SetBackground(pictures.Make(120, 60, [&](LONG, LONG) { return kRed; })), S_OK);
    Settle();
    const auto repaint_whole_window = [&] {
      InvalidateRect(host.hwnd(), nullptr, FALSE);
      UpdateWindow(host.hwnd());
    };
    repaint_whole_window();
    repaint_whole_window();
    EXPECT_FALSE(GetUpdateRect(child.window(), nullptr, FALSE)) << "the host's paint showed the child";
    POINT old_at{}, now_at{};
    ASSERT_EQ(child.GetPosition(&old_at), S_OK);

    // No message is handled between the change and the whole repaint.
    c.change(*panel, child, pictures);
    repaint_whole_window();
    const Image shown = norv::desktop::capture_window(host.hwnd());
    ASSERT_EQ(child.GetPosition(&now_at), S_OK);
    EXPECT_EQ(shown.at(115, 55), c.corner) << std::hex << shown.at(115, 55);
    if (c.old_place_shows_background) {
      EXPECT_EQ(shown.at(old_at.x + 15, old_at.y + 15), kRedPixel) << std::hex << shown.at(old_at.x + 15, old_at.y + 15);
    }
    if (c.disc_shown) {
      const std::uint32_t centre = shown.at(now_at.x + 15, now_at.y + 15);
      EXPECT_GT(centre & 0xFF, 0xA0u) << std::hex << centre << ": the child's blue disc";
    }
    panel->RemoveFromWindow();
  }
}

// Last in the file: the lighting is the process's.
TEST(ButtonRepaint, NewLightingDrawsEveryKeptFaceAgain) {
  ControlPtr button = PlayButton();
  const Image before = FaceOver(button.get(), 20, 20);
  INorvRenderEngine* engine = GetRenderEngine();
  ASSERT_NE(engine, nullptr);
  ASSERT_EQ(engine->SetLight(40, 120), 0);
  const Image relit = FaceOver(button.get(), 20, 20);
  ControlPtr fresh = PlayButton();
  const Image wanted = FaceOver(fresh.get(), 20, 20);
  ReleaseRenderEngine();
  EXPECT_FALSE(Same(wanted, before)) << "the lighting shows";
  EXPECT_TRUE(Same(relit, wanted)) << "the kept face was shown stale";
}

}  // namespace
