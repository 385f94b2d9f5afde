// Panel values: what each id stores, hands back or refuses, on an empty panel and with children.
#include <gtest/gtest.h>

#include "panel_fixture.h"

namespace {

using namespace panel_test;
using ctlkit::NorvPanel;

// Tables of ids are sent through SetPanelValue and GetPanelValue, and the panel's properties, look
// and popup are then read to see what was kept. One untyped parameter carries everything, so
// numbers are cast to a pointer here while rectangles and popups go by address. The rows of a
// table share one panel, and some depend on what earlier rows set. On the way out, the caller's
// variable must match the id: a LONG for numbers, an interface pointer for a popup or child.
void* Value(LONG_PTR value) { return reinterpret_cast<void*>(value); }

TEST(PanelValues, SetsAndRefusesByTable) {
  // Both popups are declared before the panel and so outlive it, which matters because the panel
  // keeps a reference to the one it accepts.
  FakePopup with_sink(true);
  FakePopup without_sink(false);
  RECT area{1, 2, 30, 40};
  struct Case {
    const char* name;
    long id;
    void* value;
    HRESULT expected;
  };
  // Order matters: the look count of 31 must be in place before look 30 is accepted. Looks run
  // from 0 to count - 1, so 30 is the last one and 31 is refused.
  const Case cases[] = {
      {"popup with a sink", 35, &with_sink, S_OK},
      {"popup without a sink", 35, &without_sink, E_FAIL},
      {"no popup: nothing changes", 35, nullptr, S_OK},
      {"paint suspension", 40, Value(3), S_OK},
      {"close area", 4096, &area, S_OK},
      {"caption area", 4097, &area, S_OK},
      {"minimize area", 4098, &area, S_OK},
      {"maximize area", 4099, &area, S_OK},
      {"an area without a rectangle", 4097, nullptr, E_INVALIDARG},
      {"31 looks", 4100, Value(31), S_OK},
      {"32 looks", 4100, Value(32), E_INVALIDARG},
      {"a negative look count", 4100, Value(-1), E_INVALIDARG},
      {"look 30 of 31", 4101, Value(30), S_OK},
      {"look 31 of 31", 4101, Value(31), E_INVALIDARG},
      {"look -1", 4101, Value(-1), E_INVALIDARG},
      {"stretch column", 4102, Value(77), S_OK},
      {"stretch row", 4103, Value(66), S_OK},
      {"a child cannot be set", 4104, Value(0), E_FAIL},
      {"nor the count", 4105, Value(0), E_FAIL},
      {"nor a child by id", 4106, Value(0), E_FAIL},
      {"unknown id 0", 0, Value(0), E_FAIL},
      {"unknown id 41", 41, Value(0), E_FAIL},
      {"unknown id 4107", 4107, Value(0), E_FAIL},
  };
  PanelPtr panel = MakePanel();
  for (const Case& c : cases) EXPECT_EQ(panel->SetPanelValue(c.id, 0, c.value), c.expected) << c.name;

  const ctlkit::PanelProperties& p = panel->properties();
  // The panel stores its own copy of the rectangle for each of the four areas.
  for (const RECT* stored : {&p.closeRect, &p.captionRect, &p.minimizeRect, &p.maximizeRect})
    EXPECT_TRUE(EqualRect(stored, &area));
  EXPECT_EQ(p.cutoutCount, 31) << "refused counts keep the count";
  EXPECT_EQ(panel->look_index(), 30) << "refused looks keep the look";
  EXPECT_EQ(p.stretchX, 77);
  EXPECT_EQ(p.stretchY, 66);
  EXPECT_EQ(panel->popup(), &with_sink) << "neither the refused popup nor null replaced it";
  // One reference is the test's and one the panel's. The refused popup stays at 1, so the panel
  // kept nothing of it.
  EXPECT_EQ(with_sink.references, 2u);
  EXPECT_EQ(without_sink.references, 1u);
}

TEST(PanelValues, ReadsBackByTable) {
  PanelPtr panel = MakePanel();
  FakePopup popup(true);
  ASSERT_EQ(panel->SetPanelValue(35, 0, &popup), S_OK);
  ASSERT_EQ(panel->SetPanelValue(40, 0, Value(2)), S_OK);
  // The count goes first, since look 3 is valid only once there are at least four looks.
  ASSERT_EQ(panel->SetPanelValue(4100, 0, Value(4)), S_OK);
  ASSERT_EQ(panel->SetPanelValue(4101, 0, Value(3)), S_OK);
  ASSERT_EQ(panel->SetPanelValue(4102, 0, Value(-8)), S_OK);
  ASSERT_EQ(panel->SetPanelValue(4103, 0, Value(9)), S_OK);
  struct Case {
    const char* name;
    long id;
    HRESULT expected;
    LONG value;
  };
  // The areas can be set but not read back through this call, so 4096 and 4097 fail here. The
  // stretch column shows that negative numbers keep their sign.
  const Case cases[] = {
      {"paint suspension", 40, S_OK, 2}, {"look count", 4100, S_OK, 4},     {"look", 4101, S_OK, 3},
      {"stretch column", 4102, S_OK, -8}, {"stretch row", 4103, S_OK, 9},   {"children of an empty panel", 4105, S_OK, 0},
      {"close area", 4096, E_FAIL, 0},    {"caption area", 4097, E_FAIL, 0}, {"unknown", 7, E_FAIL, 0},
  };
  for (const Case& c : cases) {
    // Reset for each row, so a refused id that wrote something would show up as a value other than
    // 0.
    LONG value = 0;
    EXPECT_EQ(panel->GetPanelValue(c.id, 0, &value), c.expected) << c.name;
    EXPECT_EQ(value, c.value) << c.name;
  }
  INorvPopup* kept = nullptr;
  EXPECT_EQ(panel->GetPanelValue(35, 0, &kept), S_OK);
  // The popup comes back as a borrowed pointer. Releasing it here would take away the reference
  // the panel relies on.
  EXPECT_EQ(kept, &popup);
  EXPECT_EQ(popup.references, 2u) << "handed out without a reference";
  EXPECT_EQ(panel->GetPanelValue(40, 0, nullptr), E_INVALIDARG);
}

TEST(PanelValues, HandsOutChildrenByPositionAndId) {
  PanelPtr panel = MakePanel();
  // A non-null dummy shows that a failed lookup clears the out pointer instead of leaving it as it
  // was.
  INorvControl* out = reinterpret_cast<INorvControl*>(1);
  EXPECT_EQ(panel->GetPanelValue(4104, 0, &out), E_FAIL) << "an empty panel";
  EXPECT_EQ(out, nullptr);
  out = reinterpret_cast<INorvControl*>(1);
  EXPECT_EQ(panel->GetPanelValue(4106, 0, &out), E_FAIL) << "an empty panel";
  EXPECT_EQ(out, nullptr);

  ControlPtr first = MakeChild();
  ControlPtr second = MakeChild();
  // Only the second child gets an id. The first keeps 0, which is why looking up id 0 finds it.
  second->SetAttribute(ctlkit::kAttrControlId, 12);
  ASSERT_EQ(panel->AddControl(first.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(second.get(), 0), S_OK);
  struct Case {
    const char* name;
    long id, index;
    INorvControl* expected;
  };
  // The index means a position for 4104 and a control id for 4106, so index 0 finds the first
  // child by either route.
  const Case cases[] = {
      {"first added", 4104, 0, first.get()}, {"second added", 4104, 1, second.get()}, {"past the end", 4104, 2, nullptr},
      {"before the start", 4104, -1, nullptr}, {"id 12", 4106, 12, second.get()},    {"id 0", 4106, 0, first.get()},
      {"id 13", 4106, 13, nullptr},
  };
  for (const Case& c : cases) {
    // Taken before the call, so the check below proves that exactly one reference was added.
    // Unlike the popup, a child must be released by the caller.
    const ULONG before = c.expected != nullptr ? References(c.expected) : 0;
    out = reinterpret_cast<INorvControl*>(1);
    EXPECT_EQ(panel->GetPanelValue(c.id, c.index, &out), c.expected != nullptr ? S_OK : E_FAIL) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    if (out != nullptr) {
      EXPECT_EQ(References(out), before + 1) << c.name;
      out->Release();
    }
  }
  LONG count = 0;
  EXPECT_EQ(panel->GetPanelValue(4105, 0, &count), S_OK);
  EXPECT_EQ(count, 2);
}

TEST(PanelValues, SwitchingTheLookRepaintsTheWholeHost) {
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  Host host(120, 80);
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  // Lets the first paint finish; otherwise the update region would not be empty when the look
  // count is checked.
  Settle();
  // Two looks make index 1 valid for the switch below.
  ASSERT_EQ(panel->SetPanelValue(4100, 0, Value(2)), S_OK);
  RECT update{};
  EXPECT_FALSE(GetUpdateRect(host.hwnd(), &update, FALSE)) << "a look count repaints nothing";
  ASSERT_EQ(panel->SetPanelValue(4101, 0, Value(1)), S_OK);
  // Asked before messages are handled again, since painting would empty the update region. The
  // rectangle has to cover the full 120 x 80 client area.
  ASSERT_TRUE(GetUpdateRect(host.hwnd(), &update, FALSE));
  EXPECT_EQ(update.right - update.left, 120);
  EXPECT_EQ(update.bottom - update.top, 80);
  panel->RemoveFromWindow();
}

}  // namespace
