// Putting a panel into a host window and taking it out: the refusals, the property with its
// reference, the subclassed procedure and what it passes on, the replace question, and the
// panel's own window inside another panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "norv/desktop_test.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

TEST(PanelWindow, RefusesAnEmptyPanelAndWhatIsNoWindow) {
  PanelPtr panel = MakePanel();
  Host host(100, 50);
  const LONG_PTR procedure = GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC);
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), E_FAIL) << "no children";
  EXPECT_EQ(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure) << "the host is not subclassed";
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  EXPECT_EQ(panel->PutInWindow(nullptr, nullptr), E_INVALIDARG);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), E_FAIL) << "already in a window";
  panel->RemoveFromWindow();
  EXPECT_EQ(panel->RemoveFromWindow(), S_OK) << "out of a window already";
}

TEST(PanelWindow, HoldsTheHostThroughAPropertyAndGivesItBack) {
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(100, 50);
  const LONG_PTR procedure = GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  EXPECT_EQ(GetPropA(host.hwnd(), "INorvPanel*"), static_cast<INorvPanel*>(panel.get()));
  EXPECT_EQ(References(panel.get()), 2u);
  EXPECT_NE(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure);
  EXPECT_EQ(GetParent(child->window()), host.hwnd());

  // What the panel does not handle goes on to the host's own procedure.
  SendMessageA(host.hwnd(), WM_RBUTTONUP, 0, 0);
  EXPECT_NE(std::find(host.messages().begin(), host.messages().end(), UINT(WM_RBUTTONUP)), host.messages().end());

  ASSERT_EQ(panel->RemoveFromWindow(), S_OK);
  EXPECT_EQ(GetPropA(host.hwnd(), "INorvPanel*"), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure);
  EXPECT_EQ(References(panel.get()), 1u);
  EXPECT_EQ(child->window(), nullptr);
}

TEST(PanelWindow, AsksBeforeReplacingAPanelTheHostHolds) {
  struct Case {
    const char* name;
    const char* first_file;
    const char* second_file;
    int answer;
    std::string text;
  };
  const Case cases[] = {
      {"No keeps the first panel", nullptr, "b.pnl", IDNO,
       "INorvPanel::PutInWindow():\nParent window already has a panel in it.\nReplace it?"},
      {"Yes replaces it", nullptr, nullptr, IDYES,
       "INorvPanel::PutInWindow():\nParent window already has a panel in it.\nReplace it?"},
      {"a panel with a file names both", "a.pnl", "b.pnl", IDNO,
       "INorvPanel::PutInWindow() ( Has Panel:a.pnl Wants: b.pnl ):\nParent window already has a panel in it.\n"
       "Replace it?"},
  };
  for (const Case& c : cases) {
    PanelPtr first = MakePanel();
    PanelPtr second = MakePanel();
    ControlPtr a = MakeChild();
    ControlPtr b = MakeChild();
    ASSERT_EQ(first->AddControl(a.get(), 0), S_OK);
    ASSERT_EQ(second->AddControl(b.get(), 0), S_OK);
    Host host(100, 50);
    ASSERT_EQ(first->PutInWindow(host.hwnd(), nullptr), S_OK);
    if (c.first_file != nullptr) {
      // The second panel is asked with its own stored name, so it goes into a window once first.
      Host elsewhere(40, 40);
      ASSERT_EQ(second->PutInWindow(elsewhere.hwnd(), c.first_file), S_OK);
      second->RemoveFromWindow();
    }
    std::string asked, caption;
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& title, UINT type) {
      asked = text;
      caption = title;
      EXPECT_EQ(type & 0xF, UINT(MB_YESNO));
      return c.answer;
    });
    const HRESULT result = second->PutInWindow(host.hwnd(), c.second_file);
    norv::desktop::set_message_box_answer(nullptr);
    EXPECT_EQ(asked, c.text) << c.name;
    EXPECT_EQ(caption, "Error") << c.name;
    INorvPanel* holder = static_cast<INorvPanel*>(GetPropA(host.hwnd(), "INorvPanel*"));
    if (c.answer == IDYES) {
      EXPECT_EQ(result, S_OK) << c.name;
      EXPECT_EQ(holder, static_cast<INorvPanel*>(second.get())) << c.name;
      EXPECT_EQ(first->host(), nullptr) << c.name;
      second->RemoveFromWindow();
    } else {
      EXPECT_EQ(result, E_FAIL) << c.name;
      EXPECT_EQ(holder, static_cast<INorvPanel*>(first.get())) << c.name;
      first->RemoveFromWindow();
    }
  }
}

TEST(PanelWindow, APanelInsideAnotherGetsAWindowOfItsOwn) {
  PanelPtr outer = MakePanel();
  PanelPtr inner = MakePanel();
  ControlPtr inner_child = MakeChild();
  ASSERT_EQ(inner->AddControl(inner_child.get(), 0), S_OK);
  inner->set_stored_size(SIZE{60, 40});
  ASSERT_EQ(outer->AddControl(static_cast<INorvControl*>(inner.get()), 0), S_OK);
  Host host(200, 100);
  ASSERT_EQ(outer->PutInWindow(host.hwnd(), nullptr), S_OK);
  HWND own = inner->host();
  ASSERT_NE(own, nullptr);
  char name[32] = {};
  GetClassNameA(own, name, sizeof name);
  EXPECT_STREQ(name, "NorvPanelWndClass");
  EXPECT_EQ(GetParent(own), host.hwnd());
  EXPECT_EQ(GetParent(inner_child->window()), own);
  EXPECT_EQ(inner->CreateWindow(host.hwnd(), 0, 0), E_FAIL) << "it has a window already";
  outer->RemoveFromWindow();
  EXPECT_EQ(inner->host(), nullptr);
  EXPECT_EQ(inner_child->window(), nullptr);
}

}  // namespace
