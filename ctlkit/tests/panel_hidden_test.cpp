// Hiding and showing children by lists, and putting them all back into the arrangement.
#include <gtest/gtest.h>

#include <string>

#include "panel_fixture.h"

namespace {

using namespace panel_test;

bool Hidden(const NorvPanel& panel, std::size_t child) { return panel.children()[child]->hidden(); }

// Each case gets a fresh panel with three children, so no hidden state carries over to the next.
TEST(PanelHidden, TreatsTheListsAsTheirCountsSay) {
  // The counts are kept apart from the vectors so that a case can pass a count that differs from
  // the list, such as three entries with a count of 2, or a null list with a count of 1.
  struct Lists {
    std::vector<int> show;  // children by position; -1 a control of no panel, -2 a null entry
    long show_count;
    bool show_null;
    std::vector<int> hide;
    long hide_count;
    bool hide_null;
  };
  struct Case {
    const char* name;
    std::vector<int> hidden_before;
    Lists lists;
    HRESULT expected;
    std::string hidden_after;  // one letter per child: h hidden, - shown
  };
  // The result is S_OK when a child of the panel was treated and S_FALSE when none was. For
  // example, hiding {null, child 2} skips the null and gives "--h" with S_OK. A child named in
  // both lists ends up shown, as the last case expects.
  const Case cases[] = {
      {"both lists absent", {}, {{}, 0, true, {}, 0, true}, S_FALSE, "---"},
      {"hide two", {}, {{}, 0, true, {0, 2}, 2, false}, S_OK, "h-h"},
      {"a list with a count of 0 treats nothing", {1}, {{1}, 0, false, {}, 0, true}, S_FALSE, "-h-"},
      {"show one, hide another", {0}, {{0}, 1, false, {1}, 1, false}, S_OK, "-h-"},
      {"a null list with a count: the other list is still treated", {}, {{}, 1, true, {1}, 1, false}, E_INVALIDARG, "-h-"},
      {"no child of the panel in either list", {}, {{-1}, 1, false, {-1}, 1, false}, S_FALSE, "---"},
      {"null entries are no children", {}, {{}, 0, true, {-2, 2}, 2, false}, S_OK, "--h"},
      {"the hide walk stops at its count", {}, {{}, 0, true, {0, 1, 2}, 2, false}, S_OK, "hh-"},
      {"hidden and shown again", {}, {{1}, 1, false, {1}, 1, false}, S_OK, "---"},
  };
  for (const Case& c : cases) {
    PanelPtr panel = MakePanel();
    ControlPtr children[3] = {MakeChild(), MakeChild(), MakeChild()};
    ControlPtr stranger = MakeChild();
    for (auto& child : children) ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
    // The starting state is made through the same call, with hide entries only. It is skipped for
    // an empty list, which would return S_FALSE and not the S_OK asserted here.
    if (!c.hidden_before.empty()) {
      std::vector<INorvControl*> hide;
      for (int i : c.hidden_before) hide.push_back(children[i].get());
      ASSERT_EQ(panel->SetControlsHidden(nullptr, 0, hide.data(), long(hide.size())), S_OK) << c.name;
    }
    auto list = [&](const std::vector<int>& positions) {
      std::vector<INorvControl*> out;
      // The stranger is a real control that was never added to this panel, so it tests the lookup
      // and not the null check.
      for (int i : positions) out.push_back(i == -1 ? stranger.get() : i == -2 ? nullptr : children[i].get());
      return out;
    };
    std::vector<INorvControl*> show = list(c.lists.show);
    std::vector<INorvControl*> hide = list(c.lists.hide);
    // Null is passed explicitly, because data() of an empty vector may or may not be null.
    EXPECT_EQ(panel->SetControlsHidden(c.lists.show_null ? nullptr : show.data(), c.lists.show_count,
                                       c.lists.hide_null ? nullptr : hide.data(), c.lists.hide_count),
              c.expected)
        << c.name;
    std::string after;
    for (std::size_t i = 0; i < 3; ++i) {
      after += Hidden(*panel, i) ? 'h' : '-';
      // The panel's entry and the control's own state each record hiding, and the two must agree.
      EXPECT_EQ((children[i]->GetState() & ctlkit::kStateHidden) != 0, Hidden(*panel, i)) << c.name << " child " << i;
    }
    EXPECT_EQ(after, c.hidden_after) << c.name;
  }
}

TEST(PanelHidden, HiddenWindowsGoAndTheirPlaceIsRepainted) {
  PanelPtr panel = MakePanel();
  ControlPtr a = MakeChild(30, 20);
  ControlPtr b = MakeChild(30, 20);
  Host host(200, 100);
  ASSERT_EQ(panel->AddControl(a.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(b.get(), 0), S_OK);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  // Lets the first painting finish, so that the update area read below comes from the hiding
  // alone.
  Settle();
  INorvControl* hide[] = {b.get()};
  ASSERT_EQ(panel->SetControlsHidden(nullptr, 0, hide, 1), S_OK);
  EXPECT_FALSE(IsWindowVisible(b->window()));
  EXPECT_TRUE(IsWindowVisible(a->window()));
  RECT update{}, place{};
  ASSERT_TRUE(GetUpdateRect(host.hwnd(), &update, FALSE));
  GetWindowRect(b->window(), &place);
  // GetWindowRect gives screen coordinates and GetUpdateRect client ones. The RECT is converted as
  // two points to make them comparable.
  MapWindowPoints(nullptr, host.hwnd(), reinterpret_cast<POINT*>(&place), 2);
  RECT both{};
  // The union equals the update area only if the child's place lies inside it. With an update of
  // (0,0)-(60,20), a place of (30,0)-(60,20) adds nothing, while one reaching x = 70 would widen
  // the union and fail.
  UnionRect(&both, &update, &place);
  EXPECT_TRUE(EqualRect(&both, &update)) << "the hidden child's place is repainted";
  Settle();
  ASSERT_EQ(panel->SetControlsHidden(hide, 1, nullptr, 0), S_OK);
  EXPECT_TRUE(IsWindowVisible(b->window()));
  // The host is declared after the panel and so is destroyed first; the panel has to leave the
  // window while it still exists.
  panel->RemoveFromWindow();
}

TEST(PanelHidden, ResettingShowsEveryChildAndArrangesFixedOnesAgain) {
  PanelPtr panel = MakePanel();
  ControlPtr a = MakeChild();
  ControlPtr b = MakeChild();
  Host host(200, 100);
  ASSERT_EQ(panel->AddControl(a.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(b.get(), 0), S_OK);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  INorvControl* hide[] = {a.get()};
  ASSERT_EQ(panel->SetControlsHidden(nullptr, 0, hide, 1), S_OK);
  // b keeps a place of its own, as a panel file gives it.
  ctlkit::PanelEntry& fixed = *panel->children()[1];
  // Added with |= so that other flags of the entry stay as they are.
  fixed.position.entryFlags |= ctlkit::kEntryFixed;
  const POINT kept{120, 60};
  b->SetPosition(&kept);
  // At this point one child is hidden and the other fixed.
  EXPECT_EQ(panel->Arrange(), 0);

  ASSERT_EQ(panel->ResetControls(), S_OK);
  // The whole flag word must be zero, not just the hidden and fixed bits.
  for (const auto& entry : panel->children()) EXPECT_EQ(entry->position.entryFlags, 0u);
  EXPECT_EQ(a->GetState() & ctlkit::kStateHidden, 0u);
  EXPECT_TRUE(IsWindowVisible(a->window()));
  POINT where{};
  ASSERT_EQ(b->GetPosition(&where), S_OK);
  EXPECT_NE(where.x, kept.x) << "the arrangement moved the formerly fixed child";
  // The control's actual position and the one stored in its entry must match after the new
  // arrangement.
  EXPECT_EQ(where.x, panel->children()[1]->position.x);
  panel->RemoveFromWindow();
}

}  // namespace
