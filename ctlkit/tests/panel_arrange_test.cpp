// The arrangement of a panel's children in rows: the first pass, the gaps with their margin term,
// vertical alignment, groups of rows, hidden children and children with stored positions.
#include <gtest/gtest.h>

#include <vector>

#include "panel_fixture.h"

namespace {

using namespace panel_test;

// The flags go to AddControl unchanged. In the cases below 0x1 starts a row, 0x2 drops the gap
// before the control, 0x4 keeps it at the top, 0x8 aligns it to the bottom and 0x10 leaves its row
// out of the count.
struct Child {
  LONG width, height;
  std::uint32_t flags;
};

// hidden holds indices into children. expected has one entry for each child in the order they were
// added, hidden ones included.
struct Case {
  const char* name;
  SIZE client;
  std::int32_t inset_y;
  std::vector<Child> children;
  std::vector<int> hidden;
  std::vector<POINT> expected;  // where each child's window stands
};

// Puts the case's children into a panel in a host window and reads back where they stand.
std::vector<POINT> Arranged(const Case& c) {
  // Children are added and hidden before PutInWindow, so the first arrangement already sees the
  // final set.
  PanelPtr panel = MakePanel();
  panel->properties().insetY = c.inset_y;
  std::vector<ControlPtr> children;
  for (const Child& child : c.children) {
    children.push_back(MakeChild(child.width, child.height));
    EXPECT_EQ(panel->AddControl(children.back().get(), long(child.flags)), S_OK) << c.name;
  }
  std::vector<INorvControl*> hide;
  // These are borrowed pointers; the children vector keeps the controls alive until the function
  // returns.
  for (int i : c.hidden) hide.push_back(children[std::size_t(i)].get());
  if (!hide.empty()) {
    EXPECT_EQ(panel->SetControlsHidden(nullptr, 0, hide.data(), long(hide.size())), S_OK) << c.name;
  }
  Host host(c.client.cx, c.client.cy);
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK) << c.name;
  std::vector<POINT> where;
  for (const ControlPtr& child : children) {
    // No case expects -1, so a position that was never written shows up as a mismatch.
    POINT at{-1, -1};
    child->GetPosition(&at);
    where.push_back(at);
  }
  // The host is declared after the panel and so is destroyed first. The panel has to leave its
  // window before that.
  panel->RemoveFromWindow();
  return where;
}

// Vertical room is shared out like the horizontal. In the case with rows by flag 0x1 it is 200 -
// 30 - 15 - 60 = 95, and two counted rows make a gap of 47. The rows stand at 15 + 47 = 62 and 62
// + 20 + 47 = 129, and the uncounted one follows directly at 149.
TEST(PanelArrange, PlacesChildrenAsTheExamplesSay) {
  // Horizontal positions start from 15, and the free width is split into one gap more than there
  // are counted controls, rounded down. Three controls leave 115, so the gap is 115 / 4 = 28 and
  // they stand at 43, 91 and 139. With the second uncounted the gap is 115 / 3 = 38: the first
  // stands at 53, the second touches it at 73 and the third follows at 93 + 38 = 131.
  const Case cases[] = {
      {"three in a row: gap (200 - 2 x 5 - 55 - 20) / 4 = 28, vertical gap 35",
       {200, 100}, 0, {{20, 20, 0}, {20, 20, 0}, {20, 20, 0}}, {}, {{43, 50}, {91, 50}, {139, 50}}},
      {"no gap before a control with flag 0x2, which is not counted",
       {200, 100}, 0, {{20, 20, 0}, {20, 20, 0x2}, {20, 20, 0}}, {}, {{53, 50}, {73, 50}, {131, 50}}},
      {"insetY 40 in a client 100 high: the first row starts 40 lower",
       {200, 100}, 40, {{20, 20, 0}}, {}, {{92, 55}}},
      {"insetY 60 is not below half the height", {200, 100}, 60, {{20, 20, 0}}, {}, {{92, 50}}},
      {"a control with flags 0 that does not fit starts a new row",
       {200, 100}, 0, {{80, 20, 0}, {80, 20, 0}, {80, 20, 0}}, {}, {{20, 22}, {105, 22}, {62, 42}}},
      {"a control with other flags never wraps",
       {200, 100}, 0, {{80, 20, 0}, {80, 20, 0}, {80, 20, 0x4}}, {}, {{15, 50}, {95, 50}, {175, 50}}},
      {"centred, kept at the top, bottom-aligned to the one before",
       {200, 100}, 0, {{20, 30, 0}, {20, 10, 0x4}, {20, 10, 0x8}, {20, 10, 0}}, {},
       {{34, 30}, {73, 30}, {112, 30}, {151, 40}}},
      {"the first bottom-aligned control of a row sits on the row's bottom",
       {200, 100}, 0, {{20, 10, 0x8}, {20, 30, 0}}, {}, {{60, 60}, {125, 40}}},
      {"rows by flag 0x1; with 0x10 the row is not counted and its group adds no gap",
       {200, 200}, 0, {{20, 20, 0}, {20, 20, 0x1}, {20, 20, 0x11}}, {}, {{92, 62}, {92, 129}, {92, 149}}},
      {"a hidden child keeps its first place and splits the rows it stands between",
       {200, 100}, 0, {{20, 20, 0}, {20, 20, 0}, {20, 20, 0}}, {1}, {{92, 50}, {30, 10}, {102, 50}}},
  };
  for (const Case& c : cases) {
    const std::vector<POINT> where = Arranged(c);
    // The lengths must agree before the loop indexes expected; a fatal assertion ends the test
    // here.
    ASSERT_EQ(where.size(), c.expected.size()) << c.name;
    for (std::size_t i = 0; i < where.size(); ++i) {
      EXPECT_EQ(where[i].x, c.expected[i].x) << c.name << ", child " << i;
      EXPECT_EQ(where[i].y, c.expected[i].y) << c.name << ", child " << i;
    }
  }
}

// One fixed entry is enough to switch the arrangement off for the whole panel. The free child
// stays at (10, 10), its place from the first pass, instead of being centred.
TEST(PanelArrange, AChildWithAStoredPositionKeepsEveryChildWhereItIs) {
  PanelPtr panel = MakePanel();
  ControlPtr free_child = MakeChild();
  ControlPtr fixed_child = MakeChild();
  ASSERT_EQ(panel->AddControl(free_child.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(fixed_child.get(), 0), S_OK);
  // This refers to the panel's own entry of the second child, so the writes take effect in place.
  // They come before PutInWindow, which would otherwise arrange both children.
  ctlkit::PanelPositionInfo& stored = panel->children()[1]->position;
  stored.entryFlags = ctlkit::kEntryFixed;
  stored.x = 120;
  stored.y = 60;
  Host host(200, 100);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  // The first size is the host's initial one and the second a larger one; neither may move a
  // child.
  for (SIZE size : {SIZE{200, 100}, SIZE{300, 160}}) {
    host.Resize(size.cx, size.cy);  // WM_SIZE arranges again
    Settle();
    POINT a{}, b{};
    free_child->GetPosition(&a);
    fixed_child->GetPosition(&b);
    EXPECT_EQ(a.x, 10) << size.cx;
    EXPECT_EQ(a.y, 10) << size.cx;
    EXPECT_EQ(b.x, 120) << size.cx;
    EXPECT_EQ(b.y, 60) << size.cx;
  }
  // The result is 0, as for a panel with nothing to arrange, although here there are two children
  // and a host.
  EXPECT_EQ(panel->Arrange(), 0);
  panel->RemoveFromWindow();
}

// The first call has neither children nor a host, the second has a child but still no host.
TEST(PanelArrange, ArrangesNothingWithoutChildrenOrHost) {
  PanelPtr panel = MakePanel();
  EXPECT_EQ(panel->Arrange(), 0);
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  EXPECT_EQ(panel->Arrange(), 0);
}

TEST(PanelArrange, FollowsTheHostsSize) {
  PanelPtr panel = MakePanel();
  panel->properties().insetY = 0;
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(200, 100);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  host.Resize(300, 120);
  Settle();
  POINT at{};
  child->GetPosition(&at);
  // The free width 300 - 10 - 15 - 20 = 255 is halved to 127, giving x = 142. The single row takes
  // one whole vertical gap of 55, giving y = 70.
  EXPECT_EQ(at.x, 15 + (300 - 10 - 15 - 20) / 2);
  EXPECT_EQ(at.y, 15 + (120 - 30 - 15 - 20));
  SIZE kept{};
  // The qualified name calls the base implementation directly, past any override in the panel
  // class.
  ASSERT_EQ(panel->NorvControlImpl::GetSize(0, &kept), S_OK);
  EXPECT_EQ(panel->stored_size().cx, 300) << "the arrangement keeps the client size";
  panel->RemoveFromWindow();
}

}  // namespace
