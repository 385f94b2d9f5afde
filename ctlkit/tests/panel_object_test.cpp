// The panel as an object: its interfaces and defaults, adding children (and the refusals with
// their debug texts), finding them again, the excited child, and what its end gives back.
#include <gtest/gtest.h>

#include <cstring>

#include "panel_fixture.h"

namespace {

using namespace panel_test;

TEST(PanelObject, AnswersItsInterfacesOnOneObject) {
  PanelPtr panel = MakePanel();
  ASSERT_NE(panel, nullptr);
  struct Case {
    const char* name;
    IID iid;
    void* expected;
  };
  // The expected pointers are cast to the interface asked for, because with several base classes
  // each interface can have its own address within the object. IUnknown is the exception: it must
  // give the object's non-delegating unknown, its identity under COM rules.
  const Case cases[] = {
      {"unknown", IID_IUnknown, panel->AsNonDelegatingUnknown()},
      {"panel", IID_INorvPanel, static_cast<INorvPanel*>(panel.get())},
      {"panel, second identifier", IID_INorvPanel2, static_cast<INorvPanel*>(panel.get())},
      {"control", IID_INorvControl, static_cast<INorvControl*>(panel.get())},
      {"picture site", IID_INorvPanelSite, static_cast<INorvPanelSite*>(panel.get())},
      {"notify", IID_INorvNotify, nullptr},
      {"drop target", IID_IDropTarget, nullptr},
  };
  for (const Case& c : cases) {
    // The pointer starts out non-null, so a refused interface passes only if QueryInterface writes
    // null itself.
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(panel->QueryInterface(c.iid, &out), c.expected != nullptr ? S_OK : E_NOINTERFACE) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    // A successful query hands out a reference. Each one is returned here, which lets the count
    // after the loop be exactly 1.
    if (out != nullptr) static_cast<IUnknown*>(out)->Release();
  }
  EXPECT_EQ(References(static_cast<INorvPanel*>(panel.get())), 1u);
  EXPECT_EQ(panel->GetType(), -1);
}

TEST(PanelObject, StartsWithTheDefaultProperties) {
  PanelPtr panel = MakePanel();
  const ctlkit::PanelProperties& p = panel->properties();
  struct Case {
    const char* name;
    long value, expected;
  };
  const Case cases[] = {
      {"outerMargin", p.outerMargin, 5},     {"bevelWidth", p.bevelWidth, 10},       {"faceColour", long(p.faceColour), 0xC8C8C8},
      {"renderStyle", long(p.renderStyle), 1}, {"insetWidth", p.insetWidth, 0},       {"insetHeight", p.insetHeight, 0},
      {"insetX", p.insetX, 50},               {"insetY", p.insetY, 50},               {"insetBevel", p.insetBevel, 10},
      {"insetRadius", p.insetRadius, 50},     {"insetStyle", p.insetStyle, 1},        {"insetColour", long(p.insetColour), 0x2864A0},
      {"insetFlags", long(p.insetFlags), 0},  {"cutoutCount", p.cutoutCount, 1},      {"stretchX", p.stretchX, 0},
      {"sizingBorder", p.sizingBorder, 0},    {"marginColour", long(p.marginColour), 0}, {"captionRect", p.captionRect.right, 0},
  };
  // The values were read while the table was built, straight from a new panel, so a changed
  // default fails with the name of its field.
  for (const Case& c : cases) EXPECT_EQ(c.value, c.expected) << c.name;
  EXPECT_EQ(panel->look_index(), 0);
  EXPECT_EQ(panel->children().size(), 0u);
}

TEST(PanelObject, HandsOutItsStringTableWithoutAReference) {
  PanelPtr panel = MakePanel();
  INorvStringTable* table = nullptr;
  ASSERT_EQ(panel->GetStringTable(&table), S_OK);
  ASSERT_NE(table, nullptr);
  // The single reference is the panel's own, so a caller must not release the table, and must not
  // use it longer than the panel lives unless it adds a reference.
  EXPECT_EQ(References(table), 1u);
  char text[16];
  EXPECT_EQ(table->GetString(1, text, sizeof text), 1);  // empty
  EXPECT_EQ(panel->GetStringTable(nullptr), E_INVALIDARG);
}

// S_FALSE is a success code, yet it means that nothing was added. A caller that tests with
// SUCCEEDED cannot tell a refusal for a control already in a panel from a real addition.
TEST(PanelObject, AddsAControlOnceAndRefusesWithTheDebugTexts) {
  enum class Setup { Fresh, AlreadyHere, InAnotherPanel, PanelInWindow, NoMemory, Null };
  struct Case {
    const char* name;
    Setup setup;
    HRESULT expected;
    // The expected count includes what the set-up added: after PutInWindow it is 1 for the
    // set-up's own child, not for the refused one.
    std::size_t children;
    const char* debug_text;  // what the call wrote, or "" for nothing
    bool belongs;            // AttrPanel names this panel afterwards
  };
  const Case cases[] = {
      {"a new control", Setup::Fresh, S_OK, 1, "", true},
      {"added twice", Setup::AlreadyHere, S_FALSE, 1, "This norv control is already in the panel!\n", true},
      {"in another panel", Setup::InAnotherPanel, S_FALSE, 0, "This norv control is already in another panel!\n", false},
      {"after PutInWindow", Setup::PanelInWindow, E_FAIL, 1, "", false},
      {"out of memory (the control can join later)", Setup::NoMemory, E_OUTOFMEMORY, 0, "", false},
      {"no control", Setup::Null, E_INVALIDARG, 0, "", false},
  };
  for (const Case& c : cases) {
    PanelPtr panel = MakePanel();
    PanelPtr other = MakePanel();
    ControlPtr child = MakeChild();
    Host host(100, 60);
    std::size_t extra = 0;  // children the set-up added
    if (c.setup == Setup::AlreadyHere) {
      ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
    }
    if (c.setup == Setup::InAnotherPanel) {
      ASSERT_EQ(other->AddControl(child.get(), 0), S_OK);
    }
    if (c.setup == Setup::PanelInWindow) {
      // This pointer ends with the block, and the panel's reference keeps the child alive from
      // then on.
      ControlPtr first = MakeChild();
      ASSERT_EQ(panel->AddControl(first.get(), 0), S_OK);
      ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
      extra = 1;
    }
    // The allocator is static and so shared by all panels. It is put back right after the call
    // under test; otherwise later additions, the one to the other panel included, would fail as
    // well.
    if (c.setup == Setup::NoMemory) NorvPanel::SetEntryAllocator([]() -> ctlkit::PanelEntry* { return nullptr; });
    // Taken after the set-up, so a reference held by an earlier addition is part of the base and
    // just the call under test is measured.
    const ULONG references = References(child.get());
    // The log keeps growing over the cases. Remembering its length lets substr cut out what this
    // one call wrote.
    const std::size_t logged = DebugOutput().size();

    EXPECT_EQ(panel->AddControl(c.setup == Setup::Null ? nullptr : child.get(), 0x4), c.expected) << c.name;
    NorvPanel::SetEntryAllocator(nullptr);

    EXPECT_EQ(panel->children().size(), c.children) << c.name;
    EXPECT_EQ(DebugOutput().substr(logged), c.debug_text) << c.name;
    INorvPanel* owner = nullptr;
    child->GetAttribute(ctlkit::kAttrPanel, &owner);
    EXPECT_EQ(owner == static_cast<INorvPanel*>(panel.get()), c.belongs) << c.name;
    const bool added_now = c.expected == S_OK;
    // A refusal or a failure must leave the count as it was; a reference taken before the entry
    // was allocated would show up here.
    EXPECT_EQ(References(child.get()), references + (added_now ? 1 : 0)) << c.name;
    if (added_now) {
      EXPECT_EQ(panel->children()[0]->position.layoutFlags, 0x4u) << c.name;
      EXPECT_EQ(panel->children()[0]->control, child.get()) << c.name;
    }
    if (c.setup == Setup::NoMemory) {
      // A failed addition must not leave the child marked as belonging to the first panel, or this
      // one would answer S_FALSE.
      EXPECT_EQ(other->AddControl(child.get(), 0), S_OK) << c.name;
    }
    if (extra != 0) panel->RemoveFromWindow();
  }
}

TEST(PanelObject, NamesEachChildByItsTextWhenAdded) {
  PanelPtr panel = MakePanel();
  ControlPtr named = MakeChild();
  ASSERT_EQ(named->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Play")), S_OK);
  PanelPtr inner = MakePanel();  // a panel has no text
  ASSERT_EQ(panel->AddControl(named.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(static_cast<INorvControl*>(inner.get()), 0), S_OK);
  // The text changes after the addition, yet the entry must still say Play: the name is a copy
  // taken when the child joins, not a link to the control's text.
  named->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>("Stop"));
  EXPECT_STREQ(panel->children()[0]->position.name, "Play");
  EXPECT_STREQ(panel->children()[1]->position.name, "");
}

// Searching for -1 is a special case. A child that does not answer the attribute matches it as
// well, so the child panel, second in the order, is found ahead of the second control, whose id
// really is -1.
TEST(PanelObject, FindsChildrenByIdAndCommand) {
  PanelPtr panel = MakePanel();
  ControlPtr first = MakeChild();
  ControlPtr second = MakeChild();
  PanelPtr inner = MakePanel();  // answers neither attribute
  first->SetAttribute(ctlkit::kAttrControlId, 5);
  first->SetAttribute(ctlkit::kAttrCommandId, 300);
  second->SetAttribute(ctlkit::kAttrControlId, -1);
  INorvControl* inner_control = static_cast<INorvControl*>(inner.get());
  ASSERT_EQ(panel->AddControl(first.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(inner_control, 0), S_OK);
  // The order of addition matters, because a search returns the first match.
  ASSERT_EQ(panel->AddControl(second.get(), 0), S_OK);
  struct Case {
    const char* name;
    bool by_id;
    long value;
    INorvControl* expected;
  };
  const Case cases[] = {
      {"id 5", true, 5, first.get()},
      {"id -1: the first child whose attribute fails", true, -1, inner_control},
      {"id 0: no child", true, 0, nullptr},
      {"command 300", false, 300, first.get()},
      {"command -1: the child panel comes first, the second child has the default", false, -1, inner_control},
      {"command 7: no child", false, 7, nullptr},
  };
  for (const Case& c : cases) {
    // Counted before the search, so the difference shows the one reference the search adds for its
    // caller, who has to release it.
    const ULONG before = c.expected != nullptr ? References(c.expected) : 0;
    INorvControl* found = c.by_id ? panel->FindControlById(c.value) : panel->FindControlByCommand(c.value);
    EXPECT_EQ(found, c.expected) << c.name;
    if (found != nullptr) {
      EXPECT_EQ(References(found), before + 1) << c.name << ": handed out with a reference";
      found->Release();
    }
  }
}

TEST(PanelObject, DescribesItselfByItsPanelFile) {
  // A lambda without captures is needed to pass it as a plain function pointer. It can still write
  // to this string because the string is static.
  static std::string described;
  PanelPtr panel = MakePanel();
  panel->DebugDescribe([](LPCSTR text) { described = text; });
  EXPECT_EQ(described, "panelfilename: 'NULL'");
  ControlPtr child = MakeChild();
  Host host(80, 40);
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  // The panel file's name comes in with PutInWindow, so before that call the description has just
  // the NULL text.
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), "Setup.pnl"), S_OK);
  panel->DebugDescribe([](LPCSTR text) { described = text; });
  EXPECT_EQ(described, "panelfilename: 'Setup.pnl'");
  panel->RemoveFromWindow();
}

TEST(PanelObject, OneChildAtATimeShowsTheHoverLook) {
  PanelPtr panel = MakePanel();
  ControlPtr a = MakeChild();
  ControlPtr b = MakeChild();
  ControlPtr stranger = MakeChild();
  Host host(120, 60);
  ASSERT_EQ(panel->AddControl(a.get(), 0), S_OK);
  ASSERT_EQ(panel->AddControl(b.get(), 0), S_OK);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  auto excited = [](TestControl* c) { return (c->GetState() & ctlkit::kStateExcited) != 0; };

  ASSERT_EQ(a->SetState(ctlkit::kStateExcited, ctlkit::kStateExcited), S_OK);
  ASSERT_TRUE(excited(a.get()));
  // The test sets the excited state on the control itself and then tells the panel, whose part is
  // to clear the state of the child it was told about before.
  panel->SetFocusControl(a.get());
  panel->SetFocusControl(a.get());
  EXPECT_TRUE(excited(a.get())) << "the excited child again changes no state";
  b->SetState(ctlkit::kStateExcited, ctlkit::kStateExcited);
  panel->SetFocusControl(b.get());
  EXPECT_FALSE(excited(a.get()));
  EXPECT_TRUE(excited(b.get()));
  // The stranger was never added, yet naming it still ends b's hover look.
  panel->SetFocusControl(stranger.get());
  EXPECT_FALSE(excited(b.get()));
  // The panel may now remember a control that no longer exists. It has to look for it among its
  // children before touching it, since it holds no reference that would keep it alive.
  stranger.reset();
  panel->SetFocusControl(a.get());  // the stranger is gone and not a child: it is not called
  panel->RemoveFromWindow();
}

TEST(PanelObject, ItsEndDropsEveryChildAndClearsTheirPanel) {
  ControlPtr a = MakeChild();
  ControlPtr b = MakeChild();
  FakePopup popup(true);
  {
    PanelPtr panel = MakePanel();
    ASSERT_EQ(panel->AddControl(a.get(), 0), S_OK);
    ASSERT_EQ(panel->AddControl(b.get(), 0), S_OK);
    ASSERT_EQ(panel->SetPanelValue(ctlkit::kPanelValuePopup, 0, &popup), S_OK);
    // The two references are the test's and the panel's; outside a window a child has no others.
    EXPECT_EQ(References(a.get()), 2u);
    EXPECT_EQ(popup.references, 2u);
  }
  for (TestControl* child : {a.get(), b.get()}) {
    EXPECT_EQ(References(child), 1u);
    // Starting from a non-null value makes the check meaningful: the child must answer with null,
    // not leave the variable alone. A pointer left to the ended panel would dangle.
    INorvPanel* owner = reinterpret_cast<INorvPanel*>(1);
    child->GetAttribute(ctlkit::kAttrPanel, &owner);
    EXPECT_EQ(owner, nullptr);
  }
  // The popup is an object handed to the panel, not a child, and its reference comes back at the
  // same end.
  EXPECT_EQ(popup.references, 1u);
}

}  // namespace
