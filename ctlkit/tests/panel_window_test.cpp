// Putting a panel into a host window and taking it out: the refusals, the property with its
// reference, the subclassed procedure and what it passes on, the replace question, and the
// panel's own window inside another panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "ctlkit/control_attributes.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "panel_fixture.h"
#include "win/user_constants.h"

namespace {

using namespace panel_test;

// The empty panel is tried first, with a valid host, so that refusal can only be about the missing
// child. Once a child is added, the null window and the second placing are refused for reasons of
// their own.
TEST(PanelWindow, RefusesAnEmptyPanelAndWhatIsNoWindow) {
  PanelPtr panel = MakePanel();
  Host host(100, 50);
  // Read before the first attempt, so the comparison two lines on would show a refused call that
  // had already swapped the procedure.
  const LONG_PTR procedure = GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC);
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), E_FAIL) << "no children";
  EXPECT_EQ(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure) << "the host is not subclassed";
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  EXPECT_EQ(panel->PutInWindow(nullptr, nullptr), E_INVALIDARG);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), E_FAIL) << "already in a window";
  panel->RemoveFromWindow();
  // Taking out a panel that is in no window succeeds, so callers need not track whether it is
  // placed.
  EXPECT_EQ(panel->RemoveFromWindow(), S_OK) << "out of a window already";
}

TEST(PanelWindow, HoldsTheHostThroughAPropertyAndGivesItBack) {
  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(100, 50);
  // The host's own procedure, kept to show both that placing the panel changes it and that removal
  // puts back this same value.
  const LONG_PTR procedure = GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  // The property stores the INorvPanel pointer. The panel also converts to INorvControl, whose
  // address may differ, so the cast before the comparison matters.
  EXPECT_EQ(GetPropA(host.hwnd(), "INorvPanel*"), static_cast<INorvPanel*>(panel.get()));
  // One reference belongs to the test's own pointer and the second is held while the panel sits in
  // the host. The count falls back to 1 after removal.
  EXPECT_EQ(References(panel.get()), 2u);
  EXPECT_NE(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure);
  // The child had no need of a window until now: placing the panel gives it one, directly under
  // the host.
  EXPECT_EQ(GetParent(child->window()), host.hwnd());
  EXPECT_TRUE(GetWindowLongA(host.hwnd(), GWL_EXSTYLE) & WS_EX_ACCEPTFILES) << "dropped files reach the host";

  // What the panel does not handle goes on to the host's own procedure.
  SendMessageA(host.hwnd(), WM_RBUTTONUP, 0, 0);
  // SendMessageA calls the window procedure directly within one thread, so the message is already
  // recorded here without running a message loop.
  EXPECT_NE(std::find(host.messages().begin(), host.messages().end(), UINT(WM_RBUTTONUP)), host.messages().end());

  // Removal has to undo every effect checked above: the property, the procedure, the extra
  // reference and the child's window.
  ASSERT_EQ(panel->RemoveFromWindow(), S_OK);
  EXPECT_EQ(GetPropA(host.hwnd(), "INorvPanel*"), nullptr);
  EXPECT_EQ(GetWindowLongPtrA(host.hwnd(), GWL_WNDPROC), procedure);
  EXPECT_EQ(References(panel.get()), 1u);
  EXPECT_EQ(child->window(), nullptr);
}

TEST(PanelWindow, AsksBeforeReplacingAPanelTheHostHolds) {
  struct Case {
    const char* name;
    // The name under which the second panel is placed in another window beforehand. Null skips
    // that step, and the question then names no files, even in the case whose second_file is
    // b.pnl.
    const char* first_file;
    const char* second_file;
    // The button returned in place of a user's click. IDNO must end in E_FAIL with the first panel
    // still there, IDYES in S_OK with the second one in its place.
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
    // Panels, children and host are new for each case, because a file name stored by one case
    // would otherwise turn up in the next case's question.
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
      // A panel that is already in a window is refused with E_FAIL, the same result as answering
      // No, so it has to leave this window before the real attempt.
      second->RemoveFromWindow();
    }
    std::string asked, caption;
    // The handler refers to locals of this loop pass by reference, so it must be taken away again
    // before they go out of scope.
    norv::desktop::set_message_box_answer([&](const std::string& text, const std::string& title, UINT type) {
      asked = text;
      caption = title;
      // The low four bits of the type select the buttons. Icon and default button flags lie above
      // them and are not checked.
      EXPECT_EQ(type & 0xF, UINT(MB_YESNO));
      return c.answer;
    });
    const HRESULT result = second->PutInWindow(host.hwnd(), c.second_file);
    norv::desktop::set_message_box_answer(nullptr);
    EXPECT_EQ(asked, c.text) << c.name;
    EXPECT_EQ(caption, "Error") << c.name;
    // GetPropA returns an untyped handle, so it is cast to INorvPanel, the type that was stored,
    // before being compared.
    INorvPanel* holder = static_cast<INorvPanel*>(GetPropA(host.hwnd(), "INorvPanel*"));
    if (c.answer == IDYES) {
      EXPECT_EQ(result, S_OK) << c.name;
      EXPECT_EQ(holder, static_cast<INorvPanel*>(second.get())) << c.name;
      // Replacing really takes the first panel out; overwriting the property alone would leave it
      // believing it still had a host.
      EXPECT_EQ(first->host(), nullptr) << c.name;
      second->RemoveFromWindow();
    } else {
      EXPECT_EQ(result, E_FAIL) << c.name;
      EXPECT_EQ(holder, static_cast<INorvPanel*>(first.get())) << c.name;
      first->RemoveFromWindow();
    }
  }
}

// Every .pnl file here is a copy of one saved panel, so the string read back tells whether the
// table came from that panel or from the text file beside it.
TEST(PanelWindow, LoadsItsFileAndKeepsTheFilesStringsUnlessATextFileGivesThem) {
  // Mended: reading the panel file just loaded (or any other compound file) as a text file of
  // strings would empty the table that the file gave; it is not read as one.
  namespace fs = std::filesystem;
  const fs::path folder = norv::test::fresh_dir("panel_window_strings");
  {
    // The inner scope lets go of the saving panel before its file is copied and loaded, so the
    // strings found later can only come from disk.
    PanelPtr saved = MakePanel();
    ControlPtr child = MakeChild();
    ASSERT_EQ(saved->AddControl(child.get(), 0), S_OK);
    // Id 7 ties the child to entry 7 of the string table. This link is what later gives the
    // loading child its text.
    ASSERT_EQ(child->SetAttribute(ctlkit::kAttrStringId, 7), S_OK);
    INorvStringTable* strings = nullptr;
    ASSERT_EQ(saved->GetStringTable(&strings), S_OK);
    ASSERT_EQ(strings->SetString(7, "From the file"), S_OK);
    ASSERT_EQ(saved->SaveToFile((folder / "Strings.pnl").string().c_str()), S_OK);
  }
  fs::copy_file(folder / "Strings.pnl", folder / "Texts.pnl");
  // The temporary stream closes at the end of this statement, so the line is on disk before any
  // panel reads it.
  std::ofstream(folder / "Texts") << "7,From the text\n";
  fs::copy_file(folder / "Strings.pnl", folder / "Compound.pnl");
  fs::copy_file(folder / "Strings.pnl", folder / "Compound");

  struct Case {
    const char* name;
    const char* file;
    const char* string;
  };
  const Case cases[] = {
      {"a .pnl name keeps the strings of the file", "Strings.pnl", "From the file"},
      {"a name without extension whose text file gives them", "Texts", "From the text"},
      {"a name without extension and no text file", "Strings", "From the file"},
      {"a compound file of that name is no text file", "Compound", "From the file"},
  };
  for (const Case& c : cases) {
    PanelPtr panel = MakePanel();
    ControlPtr child = MakeChild();
    ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
    Host host(100, 50);
    const std::string file = (folder / c.file).string();
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), file.c_str()), S_OK) << c.name;
    // The panel remembers the name exactly as it was passed: for "Strings" no extension is added,
    // although the panel itself came from Strings.pnl.
    EXPECT_EQ(panel->panel_file(), file) << c.name;
    INorvStringTable* strings = nullptr;
    ASSERT_EQ(panel->GetStringTable(&strings), S_OK);
    char text[80] = {};
    EXPECT_EQ(strings->GetString(7, text, sizeof text), S_OK) << c.name;
    EXPECT_STREQ(text, c.string) << c.name;
    // GetAttribute is given no size, so the buffer must be large enough beforehand; the expected
    // text needs 14 bytes with its terminator.
    char shown[80] = {};
    ASSERT_EQ(child->GetAttribute(ctlkit::kAttrText, shown), S_OK);
    // In the Texts case the table answers "From the text" while the child still shows "From the
    // file", so replacing the table does not touch text already handed out.
    EXPECT_STREQ(shown, "From the file") << c.name << ": the child keeps what the panel file gave it";
    panel->RemoveFromWindow();
  }

  PanelPtr panel = MakePanel();
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  Host host(100, 50);
  // A failed load does not fail the placing: the panel goes in with the one child it was given.
  EXPECT_EQ(panel->PutInWindow(host.hwnd(), (folder / "Missing.pnl").string().c_str()), S_OK)
      << "a file that does not load leaves the panel as it was made";
  EXPECT_EQ(panel->children().size(), 1u);
  panel->RemoveFromWindow();
}

TEST(PanelWindow, PlacesTheChildrenInRowsFromTenTenBeforeArranging) {
  // A child with a stored position keeps the arrangement from moving anyone, so the first
  // places stay. Stored widths are what an earlier arrangement or a panel file left.
  struct Child {
    SIZE preferred;
    long layout;
    // The fourth child has 200 here against a preferred width of 40. Since 90 + 200 overruns the
    // host and the child still stays at x 90, flag 0x4 is seen to hold it in the row.
    LONG stored_width;
    POINT expected;
  };
  // Rows begin at x 10 and advance by the tallest child: 10 + 30 gives 40 for the second row, and
  // 40 + 20 gives 60 for the third.
  const Child children[] = {
      {{80, 20}, 0, 80, {10, 10}},
      {{80, 30}, 0, 80, {90, 10}},    // 90 + 80 still fits the 200 pixels
      {{80, 20}, 0, 80, {10, 40}},    // 170 + 80 does not: a new row below the tallest
      {{40, 20}, 0x4, 200, {90, 40}},  // other layout flags never wrap
      {{20, 20}, 0x1, 20, {10, 60}},   // flag 0x1 starts a row
      {{20, 20}, 0, 20, {150, 150}},   // the stored position
  };
  PanelPtr panel = MakePanel();
  std::vector<ControlPtr> made;
  for (const Child& c : children) {
    made.push_back(MakeChild(c.preferred.cx, c.preferred.cy));
    ASSERT_EQ(panel->AddControl(made.back().get(), c.layout), S_OK);
    panel->children().back()->position.width = c.stored_width;
  }
  // This has to follow the loop, since it acts on the child added last, the one expected at
  // (150,150).
  FixLastChild(*panel, 150, 150);
  Host host(200, 200);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  for (std::size_t i = 0; i < made.size(); ++i) {
    // No child is expected at -1, so a GetPosition that wrote nothing would fail the checks below.
    POINT at{-1, -1};
    made[i]->GetPosition(&at);
    EXPECT_EQ(at.x, children[i].expected.x) << "child " << i;
    EXPECT_EQ(at.y, children[i].expected.y) << "child " << i;
  }
  panel->RemoveFromWindow();
}

TEST(PanelWindow, APanelInsideAnotherGetsAWindowOfItsOwn) {
  PanelPtr outer = MakePanel();
  PanelPtr inner = MakePanel();
  ControlPtr inner_child = MakeChild();
  ASSERT_EQ(inner->AddControl(inner_child.get(), 0), S_OK);
  // The inner panel's window takes its size from here; the next test measures the 60 pixels of
  // width.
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
  // The windows nest as the panels do: the host holds the inner panel's window, and that window,
  // not the host, holds the inner child.
  EXPECT_EQ(GetParent(inner_child->window()), own);
  EXPECT_EQ(GetClassLongA(own, GCL_STYLE), 0x220u) << "CS_OWNDC | CS_NOCLOSE";
  GetWindowTextA(own, name, sizeof name);
  EXPECT_STREQ(name, "NORVPANEL");
  // Visibility is masked out and every other style bit must match exactly.
  EXPECT_EQ(DWORD(GetWindowLongA(own, GWL_STYLE)) & ~DWORD(WS_VISIBLE), DWORD(WS_CHILD | WS_CLIPSIBLINGS));
  EXPECT_TRUE(GetWindowLongA(own, GWL_EXSTYLE) & WS_EX_TRANSPARENT);
  // The user data holds the INorvControl pointer, unlike the host's property, which holds
  // INorvPanel. Code reading it back must cast to the matching type.
  EXPECT_EQ(GetWindowLongPtrA(own, GWL_USERDATA), reinterpret_cast<LONG_PTR>(static_cast<INorvControl*>(inner.get())));
  EXPECT_EQ(inner->CreateWindow(host.hwnd(), 0, 0), E_FAIL) << "it has a window already";
  // Only the outer panel is removed, yet the inner one loses its window and so does the inner
  // child.
  outer->RemoveFromWindow();
  EXPECT_EQ(inner->host(), nullptr);
  EXPECT_EQ(inner_child->window(), nullptr);
}

TEST(PanelWindow, APanelsOwnWindowStartsHidden) {
  PanelPtr inner = MakePanel();
  ControlPtr inner_child = MakeChild();
  ASSERT_EQ(inner->AddControl(inner_child.get(), 0), S_OK);
  inner->set_stored_size(SIZE{60, 40});
  Host host(200, 100);
  ASSERT_EQ(inner->CreateWindow(host.hwnd(), 30, 20), S_OK);
  ASSERT_NE(inner->host(), nullptr);
  EXPECT_FALSE(IsWindowVisible(inner->host()));
  // IsWindowVisible is also false when a parent is hidden, so the panel's own state is checked as
  // well. The qualified name calls that base's GetState without virtual dispatch.
  EXPECT_TRUE(inner->NorvControlImpl::GetState() & ctlkit::kStateHidden);
  RECT own{};
  GetWindowRect(inner->host(), &own);
  // GetWindowRect gives screen coordinates. A null source window stands for the screen, and the
  // rectangle is converted as two points into the host's client coordinates, in which 30 and 20
  // were given.
  MapWindowPoints(nullptr, host.hwnd(), reinterpret_cast<POINT*>(&own), 2);
  EXPECT_EQ(own.left, 30);
  EXPECT_EQ(own.top, 20);
  EXPECT_EQ(own.right - own.left, 60);
  EXPECT_EQ(static_cast<INorvControl*>(inner.get())->DestroyWindow(), S_OK);
  EXPECT_EQ(inner->host(), nullptr) << "the window's end takes the panel out";
}

}  // namespace
