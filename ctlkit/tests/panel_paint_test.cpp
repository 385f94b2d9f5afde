// What a panel in its host window shows: the composed background with the children over it (a
// hidden child shows nothing), painted without a size cap, from either form of the background.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include "ctlkit/classes.h"
#include "norv/desktop_test.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

constexpr COLORREF kRed = RGB(200, 30, 30);
constexpr std::uint32_t kRedPixel = 0xC81E1E;

COLORREF Pattern(LONG x, LONG y) { return RGB(x & 0xFF, y & 0xFF, x >> 8); }

TEST(PanelPaint, ShowsTheBackgroundWithTheChildrenOverIt) {
  Pictures pictures;
  PanelPtr panel = MakePanel();
  ControlPtr shown = MakeChild(20, 20);
  ControlPtr hidden = MakeChild(20, 20);
  ASSERT_EQ(panel->AddControl(shown.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(hidden.get(), 0), S_OK);
  INorvControl* hide[] = {hidden.get()};
  ASSERT_EQ(panel->SetControlsHidden(nullptr, 0, hide, 1), S_OK);
  Host host(160, 100);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  ASSERT_EQ(panel->SetBackground(pictures.Make(160, 100, [](LONG, LONG) { return kRed; })), S_OK);
  Settle();

  const norv::desktop::Image screen = norv::desktop::capture_window(host.hwnd());
  ASSERT_EQ(screen.width, 160);
  EXPECT_EQ(screen.at(1, 1), kRedPixel);
  EXPECT_EQ(screen.at(158, 98), kRedPixel);
  POINT at{};
  ASSERT_EQ(shown->GetPosition(&at), S_OK);
  const std::uint32_t centre = screen.at(at.x + 10, at.y + 10);
  EXPECT_GT(centre & 0xFF, 0xA0u) << std::hex << centre << ": the child's blue disc";
  EXPECT_LT(centre >> 16, 0x80u) << std::hex << centre;
  ASSERT_EQ(hidden->GetPosition(&at), S_OK);
  EXPECT_EQ(screen.at(at.x + 10, at.y + 10), kRedPixel) << "a hidden child shows nothing";
  panel->RemoveFromWindow();
}

TEST(PanelPaint, PaintsWiderThan2047Pixels) {
  Pictures pictures;
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild(10, 10);
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(2100, 40, 0, 0);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  ASSERT_EQ(panel->SetBackground(pictures.Make(2100, 40, Pattern)), S_OK);
  Dib target(2100, 40);
  const RECT area{0, 0, 2100, 40};
  const POINT offset{0, 0};
  ASSERT_EQ(panel->Paint(target.GetInfo(), target.GetBits(), &area, &offset), S_OK);
  for (LONG x : {0L, 2046L, 2047L, 2090L, 2099L})
    EXPECT_EQ(PixelOf(target, x, 35), std::uint32_t(x & 0xFF) << 16 | 35u << 8 | std::uint32_t(x >> 8)) << x;
  EXPECT_EQ(panel->Paint(nullptr, target.GetBits(), &area, &offset), E_INVALIDARG);
  EXPECT_EQ(panel->Paint(target.GetInfo(), target.GetBits(), nullptr, &offset), E_INVALIDARG);
  panel->RemoveFromWindow();
}

TEST(PanelPaint, WhatTheBackgroundNoLongerCoversShowsBlack) {
  // Twice the screen wide, so a smaller background is shown unstretched from the left.
  Pictures pictures;
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild(10, 10);
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  const int width = 2 * GetSystemMetrics(SM_CXSCREEN) + 20;
  Host host(width, 40, 0, 0);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  ASSERT_EQ(panel->SetBackground(pictures.Make(width, 40, [](LONG, LONG) { return kRed; })), S_OK);
  Settle();
  ASSERT_EQ(norv::desktop::capture_window(host.hwnd()).at(300, 30), kRedPixel);
  ASSERT_EQ(panel->SetBackground(pictures.Make(100, 40, [](LONG, LONG) { return RGB(0, 0, 200); })), S_OK);
  Settle();
  const norv::desktop::Image screen = norv::desktop::capture_window(host.hwnd());
  EXPECT_EQ(screen.at(50, 30), 0x0000C8u);
  EXPECT_EQ(screen.at(300, 30), 0u) << "not the last paint's red";
  panel->RemoveFromWindow();
}

TEST(PanelPaint, ComposesABackgroundKeptAsACompactPicture) {
  Pictures pictures;
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild(10, 10);
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(90, 40);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  INorvBitmap* compact = nullptr;
  ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvBitmap, IID_INorvBitmap, reinterpret_cast<void**>(&compact)), S_OK);
  ASSERT_EQ(compact->SetFromDib(pictures.Make(60, 40, Pattern, ctlkit::kBitmapAlpha32)), S_OK);
  panel->SetBackgroundBitmap(compact);
  compact->Release();
  panel->Layout();
  const Dib* composite = panel->composite();
  ASSERT_NE(composite, nullptr);
  ASSERT_EQ(composite->GetWidth(), 90) << "stretched to the client";
  EXPECT_EQ(PixelOf(*composite, 10, 10), 0x0A0A00u);
  EXPECT_EQ(PixelOf(*composite, 45, 10), 0x1D0A00u) << "the column before the stretch column repeats";
  EXPECT_EQ(PixelOf(*composite, 89, 10), 0x3B0A00u);
  panel->RemoveFromWindow();
}

long MinorFaultsOfThisProcess() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// A panel with one child in a window inside a top-level one (whose surface the desktop keeps
// while the inner window changes size), its background stretched.
struct ResizeScene {
  static constexpr int kWidth = 400, kHeight = 300;
  Pictures pictures;
  Host top{kWidth + 20, kHeight + 20, 0, 0};
  Host host{kWidth, kHeight, 0, 0, top.hwnd()};
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild(20, 20);

  explicit ResizeScene(SIZE size) {
    host.Resize(size.cx, size.cy);
    EXPECT_EQ(panel->AddControl(child.get(), 0), S_OK);
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    EXPECT_EQ(panel->SetBackground(pictures.Make(300, 200, Pattern)), S_OK);
    Settle();
  }
  ~ResizeScene() { panel->RemoveFromWindow(); }
  ResizeScene(const ResizeScene&) = delete;
  ResizeScene& operator=(const ResizeScene&) = delete;

  // The panel's window as the top-level window's picture shows it.
  std::vector<std::uint32_t> Shown() const {
    RECT client{};
    GetClientRect(host.hwnd(), &client);
    const norv::desktop::Image screen = norv::desktop::capture_window(top.hwnd());
    std::vector<std::uint32_t> pixels;
    for (LONG y = 0; y < client.bottom; ++y)
      for (LONG x = 0; x < client.right; ++x) pixels.push_back(screen.at(x, y));
    return pixels;
  }
};

// Dragging the panel window's edge step by step composes and paints each step into memory kept
// from the steps before, so the steps fault in no fresh pictures (the composite and the paint
// buffer made anew at each size fault in about 190 pages a step here), and each step shows what
// a panel first shown at that size shows.
TEST(PanelPaint, ResizeStepsTakeNoFreshMemory) {
  const SIZE steps[] = {{399, 300}, {398, 299}, {399, 300}, {371, 288}, {320, 240}, {397, 300},
                        {400, 300}, {250, 180}, {333, 297}, {399, 299}, {398, 300}, {400, 299}};
  ResizeScene scene(SIZE{ResizeScene::kWidth, ResizeScene::kHeight});
  const auto drag = [&] {
    for (const SIZE& step : steps) {
      scene.host.Resize(int(step.cx), int(step.cy));
      Settle();
    }
  };
  drag();  // the first drag runs each path once
  const long before = MinorFaultsOfThisProcess();
  drag();
  const long faults = MinorFaultsOfThisProcess() - before;
  // Two new pictures a step would fault in twice a whole picture's pages; a quarter of one
  // leaves room for the small blocks a step allocates.
  constexpr long kPicturePages = long(ResizeScene::kWidth) * ResizeScene::kHeight * 3 / 4096;
  EXPECT_LT(faults, long(std::size(steps)) * kPicturePages / 4) << faults << " faults for " << std::size(steps)
                                                                 << " steps";

  for (const SIZE size : {SIZE{333, 297}, SIZE{250, 180}, SIZE{400, 299}}) {
    scene.host.Resize(int(size.cx), int(size.cy));
    Settle();
    const ResizeScene fresh(size);
    EXPECT_EQ(scene.Shown(), fresh.Shown()) << size.cx << " x " << size.cy;
  }
}

// An outer panel holding a 60 x 40 inner panel with one child.
struct Nested {
  PanelPtr outer = MakePanel();
  PanelPtr inner = MakePanel();
  ControlPtr inner_child = MakeChild(10, 10);
};
Nested MakeNested() {
  Nested nested;
  EXPECT_EQ(nested.inner->AddControl(nested.inner_child.get(), 0), S_OK);
  nested.inner->set_stored_size(SIZE{60, 40});
  EXPECT_EQ(nested.outer->AddControl(static_cast<INorvControl*>(nested.inner.get()), 0), S_OK);
  return nested;
}

TEST(PanelPaint, APanelInsideAnotherShowsThroughItsOwnerAndFramesItselfWhenSelected) {
  Pictures pictures;
  Nested nested = MakeNested();
  NorvPanel* outer = nested.outer.get();
  NorvPanel* inner = nested.inner.get();
  Host host(200, 100);
  ASSERT_EQ(outer->PutInWindow(host.hwnd(), nullptr), S_OK);
  ASSERT_EQ(outer->SetBackground(pictures.Make(200, 100, [](LONG, LONG) { return kRed; })), S_OK);
  ASSERT_EQ(inner->SetBackground(pictures.Make(60, 40, [](LONG, LONG) { return RGB(0, 0, 200); })), S_OK);
  Settle();
  RECT own{};
  GetWindowRect(inner->host(), &own);
  MapWindowPoints(nullptr, host.hwnd(), reinterpret_cast<POINT*>(&own), 2);
  ASSERT_EQ(own.right - own.left, 60);

  constexpr std::uint32_t kBlue = 0x0000C8, kInvertedBlue = 0xFFFF37;
  struct Probe {
    const char* name;
    LONG x, y;  // from the inner panel's top-left
    std::uint32_t plain, selected;
  };
  const Probe probes[] = {
      {"the inner panel's corner", 0, 0, kBlue, kInvertedBlue},
      {"its bottom-right corner", 59, 39, kBlue, kInvertedBlue},
      {"its top edge", 30, 0, kBlue, kInvertedBlue},
      {"its right edge", 59, 20, kBlue, kInvertedBlue},
      {"one pixel in", 1, 1, kBlue, kBlue},
      {"the owner beside it", -1, 0, kRedPixel, kRedPixel},
  };
  for (const Probe& p : probes) {
    EXPECT_EQ(norv::desktop::capture_window(host.hwnd()).at(own.left + p.x, own.top + p.y), p.plain)
        << p.name << ", not selected";
  }
  // Selecting does not repaint by itself.
  inner->NorvControlImpl::SetState(ctlkit::kStateSelected, ctlkit::kStateSelected);
  InvalidateRect(inner->host(), nullptr, FALSE);
  Settle();
  for (const Probe& p : probes) {
    EXPECT_EQ(norv::desktop::capture_window(host.hwnd()).at(own.left + p.x, own.top + p.y), p.selected)
        << p.name << ", selected";
  }
  outer->RemoveFromWindow();
}

TEST(PanelPaint, APaintArrivingWhileThePanelPaintsThroughItsOwnerPaintsNothing) {
  Nested nested = MakeNested();
  NorvPanel* outer = nested.outer.get();
  NorvPanel* inner = nested.inner.get();
  // A control of the owner lying over the inner panel, so the owner paints it with the inner
  // panel's part.
  ControlPtr over = MakeChild(20, 20);
  ASSERT_EQ(outer->AddControl(over.get(), 0), S_OK);
  FixLastChild(*outer, 20, 20);
  Host host(200, 100);
  ASSERT_EQ(outer->PutInWindow(host.hwnd(), nullptr), S_OK);
  Settle();
  HWND own = inner->host();
  ASSERT_NE(own, nullptr);
  // While the owner paints the control for the inner panel, the inner window asks for a paint
  // again, right away.
  over->during_next_render = [own] {
    InvalidateRect(own, nullptr, FALSE);
    UpdateWindow(own);
  };
  over->renders = 0;
  // The control's kept face would be put back without drawing: it asks to be drawn again.
  over->Invalidate(nullptr, FALSE);
  InvalidateRect(own, nullptr, FALSE);
  UpdateWindow(own);
  EXPECT_EQ(over->during_next_render, nullptr) << "the owner painted the control";
  EXPECT_EQ(over->renders, 1) << "the nested paint did not have the owner paint again";
  outer->RemoveFromWindow();
}

}  // namespace
