// A panel's references: whatever state it is released from (never in a window, in a window, taken
// out again, its host window destroyed first or last, holding a panel of its own), every child,
// the popup, the looks and the background get back what the panel took, and the panel ends.
#include <gtest/gtest.h>

#include "ctlkit/classes.h"
#include "panel_fixture.h"

namespace {

using namespace panel_test;

// This counts the panels of the whole process, so a panel left over from elsewhere would also show
// up in the checks below.
LONG LivePanels() { return ComUtilsFindClass(CLSID_NorvPanel)->GetLiveCount(); }

TEST(PanelLifetime, EveryStateGivesEveryReferenceBack) {
  enum class Ending { NeverInAWindow, RemovedThenReleased, ReleasedThenHostDestroyed, HostDestroyedThenReleased };
  struct Case {
    const char* name;
    Ending ending;
  };
  const Case cases[] = {
      {"never in a window", Ending::NeverInAWindow},
      {"taken out of its window, then released", Ending::RemovedThenReleased},
      {"released in its window, then the window destroyed", Ending::ReleasedThenHostDestroyed},
      {"its window destroyed, then released", Ending::HostDestroyedThenReleased},
  };
  Pictures pictures;
  for (const Case& c : cases) {
    // The children, the popup and the region live outside the inner block, so their counts can
    // still be read after the panel has ended.
    ControlPtr a = MakeChild();
    ControlPtr b = MakeChild();
    ControlPtr inner_child = MakeChild();
    FakePopup popup(true);
    IPixvertImage* background = pictures.Make(60, 40, [](LONG x, LONG y) { return RGB(x, y, 0); });
    IPixvertImage* look = pictures.Make(60, 40, [](LONG x, LONG) { return RGB(x, 0, 0); });
    INorvRegion* region = nullptr;
    ASSERT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvRegion, IID_INorvRegion, reinterpret_cast<void**>(&region)), S_OK);
    // The count is measured before the panel sees the picture and compared at the end, so the test
    // need not know how many references Pictures itself keeps.
    const ULONG picture_references = References(background);
    {
      PanelPtr panel = MakePanel();
      PanelPtr inner = MakePanel();
      ASSERT_EQ(inner->AddControl(inner_child.get(), 0), S_OK);
      ASSERT_EQ(panel->AddControl(a.get(), 0), S_OK);
      ASSERT_EQ(panel->AddControl(static_cast<INorvControl*>(inner.get()), 0), S_OK);
      ASSERT_EQ(panel->AddControl(b.get(), 0), S_OK);
      ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValuePopup, 0, &popup), S_OK);
      panel->SetLookRegion(0, region);
      // The same region serves two looks, so the panel has a reference to give back for each look,
      // and dropping just one would show in the final count.
      panel->SetLookRegion(1, region);
      ASSERT_EQ(panel->SetBackground(background), S_OK);
      ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValueLookCount, 0, reinterpret_cast<void*>(2)), S_OK);
      ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValueLook, 0, reinterpret_cast<void*>(1)), S_OK);
      ASSERT_EQ(panel->SetBackground(look), S_OK);
      // Two live panels after this reset show that the outer panel's reference alone keeps the
      // inner one alive.
      inner.reset();  // the outer panel holds it now
      EXPECT_EQ(LivePanels(), 2) << c.name;

      if (c.ending == Ending::NeverInAWindow) {
        panel.reset();
      } else {
        // The host belongs to this branch, so it ends before the panel variable does. The endings
        // below therefore destroy the window or release the panel explicitly to fix the order.
        Host host(200, 120);
        ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK) << c.name;
        Settle();
        EXPECT_NE(a->window(), nullptr) << c.name;
        EXPECT_EQ(References(a.get()), 4u) << c.name << ": the test's, the panel's, the window's and its drop target's";
        if (c.ending == Ending::RemovedThenReleased) {
          // Leaving the window must already destroy the children's windows, before the panel
          // itself is released.
          ASSERT_EQ(panel->RemoveFromWindow(), S_OK);
          EXPECT_EQ(a->window(), nullptr) << c.name;
          panel.reset();
        } else if (c.ending == Ending::ReleasedThenHostDestroyed) {
          panel.reset();
          EXPECT_EQ(LivePanels(), 2) << c.name << ": the window's property keeps it";
          // With the test's reference gone, destroying the window drops the last one and ends the
          // panel, and the inner panel with it.
          DestroyWindow(host.hwnd());
        } else {
          DestroyWindow(host.hwnd());
          EXPECT_EQ(LivePanels(), 2) << c.name << ": the host still holds it";
          // The panel outlives its window here, so it must forget the handle rather than keep one
          // that names a destroyed window.
          EXPECT_EQ(panel->host(), nullptr) << c.name;
          panel.reset();
        }
      }
    }
    // The inner panel is counted too, so 0 also proves that the outer one let go of it.
    EXPECT_EQ(LivePanels(), 0) << c.name;
    for (TestControl* child : {a.get(), b.get(), inner_child.get()}) {
      // One reference left is the test's own. For inner_child this goes through two panels, as its
      // owner ends when the outer panel does.
      EXPECT_EQ(References(child), 1u) << c.name;
      EXPECT_EQ(child->window(), nullptr) << c.name;
    }
    EXPECT_EQ(popup.references, 1u) << c.name;
    EXPECT_EQ(References(region), 1u) << c.name;
    EXPECT_EQ(References(background), picture_references) << c.name;
    // This gives back the reference that CreateObjectByClass returned, after the count was
    // checked.
    region->Release();
  }
}

}  // namespace
