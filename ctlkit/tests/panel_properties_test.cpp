// The paged properties panel: page ids unique in the process (also from two threads), the first
// page shown hiding every other page's controls and later pages swapping them, the header placed
// along the window's top after a resize, the page menu (listed pages only, the newer of two pages
// of one name chosen) answered on the headless desktop, the Revert and close buttons with and
// without a page sink, and the failures a host meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ctlkit/classes.h"
#include "ctlkit/properties_panel.h"
#include "lists/norv_popup_menu.h"
#include "norv/desktop_test.h"
#include "panel/norv_properties_panel.h"
#include "panel_fixture.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvPropertiesPanel;
using panel_test::ControlPtr;
using panel_test::Host;
using panel_test::MakeChild;
namespace desktop = norv::desktop;

// A properties panel of the library's class, with one reference.
struct PropertiesPtr {
  // `made` starts null, so a creation that fails without setting it leaves `panel` null, which the
  // destructor skips. The cast down to the concrete class lets tests reach members such as
  // page_button() and children() that they use beside the interface's own calls.
  PropertiesPtr() {
    INorvPropertiesPanel* made = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvPropertiesPanel, IID_INorvPropertiesPanel,
                                          reinterpret_cast<void**>(&made)),
              S_OK);
    panel = static_cast<NorvPropertiesPanel*>(made);
  }
  ~PropertiesPtr() {
    // The reference is given back through the same interface it was handed out on. This ends the
    // test's hold only: a host window the panel was put in can still keep it alive.
    if (panel != nullptr) static_cast<INorvPropertiesPanel*>(panel)->Release();
  }
  // Two holders of one pointer would release the single reference twice.
  PropertiesPtr(const PropertiesPtr&) = delete;
  PropertiesPtr& operator=(const PropertiesPtr&) = delete;
  NorvPropertiesPanel* operator->() const { return panel; }
  NorvPropertiesPanel* panel = nullptr;
};

// The host's page sink: records what the panel tells it and answers CanRevert as set.
class PageSink final : public INorvPropertiesSink {
 public:
  HRESULT QueryInterface(REFIID, void** ppv) override {
    *ppv = nullptr;
    return E_NOINTERFACE;
  }
  // Counting is all that happens here. The sink is a local or a member of the test, so reaching
  // zero frees nothing, and tests read `references` to learn whether the panel still holds it.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  // One answer serves whichever page is asked about. It has to be set before the ShowPage call
  // that should see it.
  HRESULT CanRevert(long) override { return can_revert; }
  HRESULT Revert(long page) override {
    // Ids are kept in call order, so comparing the whole vector also catches a call made twice or
    // for the wrong page.
    reverted.push_back(page);
    return S_OK;
  }
  HRESULT PageSelected(long page) override {
    selected.push_back(page);
    return S_OK;
  }
  HRESULT Closed() override {
    ++closed;
    return S_OK;
  }
  HRESULT can_revert = S_OK;
  std::vector<long> reverted, selected;
  int closed = 0;
  ULONG references = 0;
};

// A failed add reports through EXPECT_EQ and hands back the -1 that `id` started with, so the test
// goes on.
long AddPage(NorvPropertiesPanel* panel, const char* name) {
  long id = -1;
  EXPECT_EQ(panel->AddPage(name, &id), S_OK);
  return id;
}

bool Hidden(INorvControl* control) { return (control->GetState() & ctlkit::kStateHidden) != 0; }

POINT Position(INorvControl* control) {
  POINT at{-1, -1};
  EXPECT_EQ(control->GetPosition(&at), S_OK);
  return at;
}

std::vector<std::string> MenuTexts(INorvPopup* menu) {
  std::vector<std::string> texts;
  char text[256];
  // The menu is not asked for a row count: the loop ends at the first index GetItemText refuses,
  // and so relies on it failing past the last row.
  for (long index = 0; SUCCEEDED(menu->GetItemText(index, text, long(sizeof text))); ++index) texts.emplace_back(text);
  return texts;
}

// Opens the page menu through the page button; while the menu is up, `look` sees it, and the row
// `choose` is taken with the keys (-1: the menu is left with Escape). One step each time the
// menu's loop has nothing to do.
void ChooseFromPageMenu(NorvPropertiesPanel* panel, long choose,
                        const std::function<void(ctlkit::NorvPopupMenu&)>& look = nullptr) {
  // The steps and the hook below capture this pointer and the other locals by reference. That
  // holds because they run only inside the HeaderClicked call, before this function returns.
  auto* menu = static_cast<ctlkit::NorvPopupMenu*>(panel->page_menu());
  std::vector<std::function<void()>> steps;
  // Pushed even when `look` is empty, and ahead of the keys, so `look` sees the menu before a key
  // has moved the hot row.
  steps.push_back([&] {
    if (look) look(*menu);
  });
  if (choose < 0) {
    steps.push_back([] { desktop::key_press(VK_ESCAPE); });
  } else {
    // No row is hot when the menu opens, so reaching row n takes n + 1 presses: for `choose` 1 the
    // first Down lands on row 0 and the second on row 1.
    for (long row = 0; row <= choose; ++row) steps.push_back([] { desktop::key_press(VK_DOWN); });
    // A step of its own, so the menu's loop has dealt with the last Down before the hot row is
    // read and before Return takes it.
    steps.push_back([&] { EXPECT_EQ(menu->hot_index(), choose); });
    steps.push_back([] { desktop::key_press(VK_RETURN); });
  }
  std::size_t next = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    // The loop can be idle while the menu has no window, and a key sent then would miss it, so the
    // step waits for a later idle turn.
    if (menu->window() == nullptr || next >= steps.size()) return;
    steps[next++]();
    // The empty message wakes the loop, which then runs dry again and calls the hook for the next
    // step. The window is read afresh because the step just run may have closed the menu.
    if (HWND window = menu->window()) PostMessageA(window, WM_NULL, 0, 0);
  });
  // The menu's own loop runs inside this call, so every step has to be queued and the hook set
  // beforehand. The hook is taken off straight afterwards because it refers to locals of this
  // function.
  EXPECT_EQ(panel->HeaderClicked(panel->page_button()), S_OK);
  desktop::set_idle_hook(nullptr);
  // Catches a menu that never opened or closed early. Choosing row 1 makes five steps (look, two
  // Downs, the check, Return), and leaving with Escape makes two.
  EXPECT_EQ(next, steps.size()) << "steps left undone";
}

TEST(PropertiesPages, IdsAreUniqueAmongPanelsAndNotConsecutiveWhenAnotherAddedBetween) {
  PropertiesPtr first, second;
  const long a = AddPage(first.panel, "A");
  const long between = AddPage(second.panel, "B");
  const long b = AddPage(first.panel, "C");
  EXPECT_NE(a, between);
  EXPECT_NE(b, between);
  // The page added to the other panel took an id in between, which shows that the ids come from
  // one source and not from a count in each panel.
  EXPECT_NE(b, a + 1);
  EXPECT_GT(b, a);
}

TEST(PropertiesPagesThreads, PanelsOnTwoThreadsNeverShareAnId) {
  constexpr int kPages = 30;
  PropertiesPtr first, second;
  std::vector<long> ids_first, ids_second;
  // Each thread touches only its own panel and its own vector, so whatever the panels share inside
  // the library is the only thing contended. No expectation is made in here; a failed add leaves
  // its -1 in the list instead.
  auto fill = [](NorvPropertiesPanel* panel, std::vector<long>& ids) {
    for (int page = 0; page < kPages; ++page) {
      long id = -1;
      panel->AddPage("page", &id);
      ids.push_back(id);
    }
  };
  std::thread other(fill, second.panel, std::ref(ids_second));
  fill(first.panel, ids_first);
  // `ids_second` belongs to the other thread until this join, so it is read only below it.
  other.join();
  std::set<long> all(ids_first.begin(), ids_first.end());
  all.insert(ids_second.begin(), ids_second.end());
  // All 60 ids must differ. An id given out twice, or -1 from more than one failed add, collapses
  // in the set and makes it smaller.
  EXPECT_EQ(all.size(), std::size_t(2 * kPages));
}

// A panel with a sink, two pages of two controls each, in a host window.
struct Sheet {
  // Page p gets controls 2p and 2p + 1, so control(2) is the first one of the second page. `pages`
  // may be at most 3, the number of names. The controls go in before PutInWindow because
  // AddPageControl fails once the panel is in a window.
  explicit Sheet(bool with_sink = true, int pages = 2) {
    if (with_sink) {
      EXPECT_EQ(panel->SetPageSink(&sink), S_OK);
    }
    const char* names[] = {"General", "Colour", "Sound"};
    for (int p = 0; p < pages; ++p) {
      ids.push_back(AddPage(panel.panel, names[p]));
      for (int c = 0; c < 2; ++c) {
        controls.push_back(MakeChild());
        EXPECT_EQ(panel->AddPageControl(ids.back(), controls.back().get(), 0), S_OK);
      }
    }
    EXPECT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    panel_test::Settle();
  }
  // The body runs before any member is destroyed, so pending messages are handled while the panel,
  // its controls and the host all still exist.
  ~Sheet() {
    panel_test::Settle();
  }
  INorvControl* control(int index) const { return controls[std::size_t(index)].get(); }

  // Members are destroyed in reverse order: the controls, then the panel's reference, then the
  // host window, and the sink last. The panel holds a plain pointer to the sink, and the host may
  // keep the panel alive, so the sink has to outlast both.
  PageSink sink;
  Host host{320, 240};
  PropertiesPtr panel;
  std::vector<long> ids;
  std::vector<ControlPtr> controls;
};

TEST(PropertiesShow, TheFirstPageHidesEveryOtherPageAndLaterPagesSwap) {
  Sheet sheet;
  // Showing the second page first is deliberate: controls 0 and 1 belong to a page that was never
  // shown, so hiding only the previous page would leave them visible.
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[1]), S_OK);
  EXPECT_FALSE(Hidden(sheet.control(2)));
  EXPECT_FALSE(Hidden(sheet.control(3)));
  EXPECT_TRUE(Hidden(sheet.control(0)));
  EXPECT_TRUE(Hidden(sheet.control(1)));
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
  EXPECT_FALSE(Hidden(sheet.control(0)));
  EXPECT_TRUE(Hidden(sheet.control(2)));
  char text[256] = {};
  sheet.panel->page_button()->GetAttribute(ctlkit::kAttrText, text);
  EXPECT_STREQ(text, "General");
  // The header is not among the panel's children.
  EXPECT_EQ(sheet.panel->children().size(), sheet.controls.size());
  // Two pages of two controls give 4. The header's buttons and caption would raise the total if
  // they were counted as children.
  EXPECT_EQ(sheet.panel->control_total(), long(sheet.controls.size()));
}

TEST(PropertiesShow, TheCurrentPageShownAgainShowsAHiddenPanelAndChangesNothingElse) {
  Sheet sheet;
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
  // Closing hides the host window and tells the sink once, but the panel stays in the window with
  // its page current, which is why ShowPage can bring it back below.
  EXPECT_EQ(sheet.panel->HeaderClicked(sheet.panel->close_button()), S_OK);
  EXPECT_FALSE(IsWindowVisible(sheet.host.hwnd()));
  EXPECT_EQ(sheet.sink.closed, 1);
  sheet.sink.can_revert = E_FAIL;  // not asked again for the page already shown
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
  EXPECT_TRUE(IsWindowVisible(sheet.host.hwnd()));
  EXPECT_FALSE(Hidden(sheet.control(0)));
  EXPECT_TRUE(Hidden(sheet.control(2)));
  EXPECT_EQ(sheet.panel->revert_button()->GetState() & ctlkit::kStateDisabled, 0u);
}

TEST(PropertiesHeader, SitsAlongTheTopAndFollowsAResize) {
  struct Case {
    const char* name;
    int pages;
    LONG page_button_x;
  };
  // A page button has no use with a single page, so it is parked at -1000, outside the client
  // area; with two pages it sits 5 from the left.
  const Case cases[] = {{"one page", 1, -1000}, {"two pages", 2, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sheet sheet(true, c.pages);
    // The second size shows that the places are worked out again on a resize and not kept from the
    // first layout.
    for (const SIZE client : {SIZE{320, 240}, SIZE{400, 300}}) {
      sheet.host.Resize(client.cx, client.cy);
      panel_test::Settle();
      SIZE close{}, revert{};
      sheet.panel->close_button()->GetSize(ctlkit::kSizePreferred, &close);
      sheet.panel->revert_button()->GetSize(ctlkit::kSizePreferred, &revert);
      EXPECT_EQ(Position(sheet.panel->close_button()).x, client.cx - close.cx - 5);
      EXPECT_EQ(Position(sheet.panel->close_button()).y, 8);
      // The header is laid out from the right edge with gaps of 5: the Revert button ends at width
      // - close.cx - 10, which is 5 short of where the close button starts.
      EXPECT_EQ(Position(sheet.panel->revert_button()).x, client.cx - close.cx - revert.cx - 10);
      EXPECT_EQ(Position(sheet.panel->page_button()).x, c.page_button_x);
      EXPECT_EQ(Position(sheet.panel->caption()).x, -2000);
    }
  }
}

TEST(PropertiesMenu, AnUnlistedPageIsLeftOutButStillSetsTheButtonWidth) {
  Sheet sheet(true, 3);
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
  SIZE before{};
  sheet.panel->page_button()->GetSize(ctlkit::kSizeHandle, &before);
  ASSERT_EQ(sheet.panel->UnlistPage(sheet.ids[2]), S_OK);
  EXPECT_EQ(sheet.panel->UnlistPage(sheet.ids[2]), S_FALSE);
  SIZE after{};
  sheet.panel->page_button()->GetSize(ctlkit::kSizeHandle, &after);
  // The width is taken over all the pages, listed or not, so the button does not jump when a page
  // is unlisted.
  EXPECT_EQ(after.cx, before.cx);
  std::vector<std::string> offered;
  ChooseFromPageMenu(sheet.panel.panel, -1, [&](ctlkit::NorvPopupMenu& menu) { offered = MenuTexts(&menu); });
  // The newest page comes first, so the rows run opposite to the order of adding. Leaving with
  // Escape must change neither the current page nor what the sink has heard.
  EXPECT_EQ(offered, (std::vector<std::string>{"Colour", "General"}));
  EXPECT_EQ(sheet.panel->current_page(), sheet.ids[0]);
  EXPECT_TRUE(sheet.sink.selected.empty());
  EXPECT_EQ(sheet.panel->ListPage(sheet.ids[2]), S_OK);
  EXPECT_EQ(sheet.panel->ListPage(sheet.ids[2]), S_FALSE);
}

TEST(PropertiesMenu, OfTwoPagesOfOneNameTheNewerIsShown) {
  Sheet sheet(true, 2);
  ASSERT_EQ(sheet.panel->SetPageName("General", sheet.ids[1]), S_OK);
  ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
  // Both rows read "General", with the newer page in row 0 and the older in row 1.
  ChooseFromPageMenu(sheet.panel.panel, 1);  // the older page's row: the name decides
  EXPECT_EQ(sheet.panel->current_page(), sheet.ids[1]);
  // A single entry, although ShowPage ran earlier: the sink hears of a page picked from the menu,
  // not of one the program shows itself.
  EXPECT_EQ(sheet.sink.selected, std::vector<long>{sheet.ids[1]});
  EXPECT_FALSE(Hidden(sheet.control(2)));
  EXPECT_TRUE(Hidden(sheet.control(0)));
}

TEST(PropertiesRevert, FollowsTheSinkAndDoesNothingWithoutOne) {
  {
    Sheet sheet(true);
    sheet.sink.can_revert = S_FALSE;
    ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[0]), S_OK);
    constexpr DWORD kUnavailable = ctlkit::kStateGhosted | ctlkit::kStateDisabled;
    EXPECT_EQ(sheet.panel->revert_button()->GetState() & kUnavailable, kUnavailable);
    sheet.sink.can_revert = S_OK;
    // The sink is asked when the page changes, so the new answer takes effect only by showing the
    // other page; showing ids[0] again would not ask.
    ASSERT_EQ(sheet.panel->ShowPage(sheet.ids[1]), S_OK);
    EXPECT_EQ(sheet.panel->revert_button()->GetState() & kUnavailable, 0u);
    EXPECT_EQ(sheet.panel->HeaderClicked(sheet.panel->revert_button()), S_OK);
    EXPECT_EQ(sheet.sink.reverted, std::vector<long>{sheet.ids[1]});
  }
  Sheet without(false);
  ASSERT_EQ(without.panel->ShowPage(without.ids[0]), S_OK);
  EXPECT_EQ(without.panel->revert_button()->GetState() & ctlkit::kStateDisabled, ctlkit::kStateDisabled);
  RECT place{};
  EXPECT_NE(without.panel->revert_button()->GetRect(&place), S_OK) << "no Revert window without a sink";
  // Clicks on a header without a sink still succeed. Revert has nobody to tell, while close hides
  // the window all the same.
  EXPECT_EQ(without.panel->HeaderClicked(without.panel->revert_button()), S_OK);
  EXPECT_EQ(without.panel->HeaderClicked(without.panel->close_button()), S_OK);
  EXPECT_FALSE(IsWindowVisible(without.host.hwnd()));
}

TEST(PropertiesPages, ControlsAndFailures) {
  PropertiesPtr panel;
  PageSink sink;
  ASSERT_EQ(panel->SetPageSink(&sink), S_OK);
  EXPECT_EQ(sink.references, 1u);
  const long page = AddPage(panel.panel, "General");
  ControlPtr child = MakeChild();
  ASSERT_EQ(panel->AddControl(child.get(), 0), S_OK);
  // Already in the panel: S_FALSE, and on the page all the same.
  EXPECT_EQ(panel->AddPageControl(page, child.get(), 0), S_FALSE);
  EXPECT_EQ(panel->page(page)->controls, std::vector<INorvControl*>{child.get()});

  struct Failure {
    const char* name;
    std::function<HRESULT()> call;
    HRESULT result;
  };
  // These calls have to run before the panel goes into a window, since AddPageControl then fails
  // with E_FAIL whatever page it is given. The offset of 100000 keeps the id clear of those handed
  // out in this process. None of the rows may change the page, whose control count is checked
  // again below.
  const Failure failures[] = {
      {"AddPage without an id", [&] { return panel->AddPage("x", nullptr); }, E_INVALIDARG},
      {"AddPage without a name", [&] { long id; return panel->AddPage(nullptr, &id); }, E_POINTER},
      {"AddPageControl without a control", [&] { return panel->AddPageControl(page, nullptr, 0); }, E_INVALIDARG},
      {"AddPageControl of no page", [&] { return panel->AddPageControl(page + 100000, child.get(), 0); }, E_FAIL},
      {"ShowPage of no page", [&] { return panel->ShowPage(page + 100000); }, E_FAIL},
      {"ShowPage of -1 before any page is shown", [&] { return panel->ShowPage(-1); }, E_FAIL},
      {"UnlistPage of no page", [&] { return panel->UnlistPage(page + 100000); }, E_FAIL},
      {"ListPage of a listed page", [&] { return panel->ListPage(page); }, S_FALSE},
      {"SetPageName of no page", [&] { return panel->SetPageName("x", page + 100000); }, E_FAIL},
      {"SetPageName without a name", [&] { return panel->SetPageName(nullptr, page); }, E_POINTER},
      {"TrackPageMenu without an anchor", [&] { return panel->TrackPageMenu(nullptr, 0, 0); }, E_FAIL},
  };
  for (const Failure& failure : failures) EXPECT_EQ(failure.call(), failure.result) << failure.name;

  Host host(320, 240);
  ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
  ControlPtr late = MakeChild();
  EXPECT_EQ(panel->AddPageControl(page, late.get(), 0), E_FAIL);
  // The refused control must not be left on the page's list either, so the count stays at the one
  // child added earlier.
  EXPECT_EQ(panel->page(page)->controls.size(), 1u);
  ASSERT_EQ(panel->ShowPage(page), S_OK);
  panel_test::Settle();
  // `sink` is declared after `panel` and so is destroyed before it. Clearing it here keeps the
  // panel from ending with a pointer to a dead sink, and shows that the panel gives its reference
  // back at once.
  ASSERT_EQ(panel->SetPageSink(nullptr), S_OK);
  EXPECT_EQ(sink.references, 0u);
}

TEST(PropertiesPages, AnswersItsInterfacesAndThePanels) {
  PropertiesPtr panel;
  auto* unknown = static_cast<INorvPropertiesPanel*>(panel.panel);
  for (const IID& iid : {IID_INorvPropertiesPanel, IID_INorvPropertiesPanel2, IID_INorvPanel, IID_INorvControl}) {
    void* found = nullptr;
    EXPECT_EQ(unknown->QueryInterface(iid, &found), S_OK);
    // Each successful query adds a reference, which would keep the panel alive past its holder if
    // it were not released.
    if (found != nullptr) static_cast<IUnknown*>(found)->Release();
  }
}

TEST(PropertiesPages, ReleasedWithPagesShownAndASinkSet) {
  // The sink, the child and the host are declared outside the inner block, so they outlive the
  // panel's last reference.
  PageSink sink;
  ControlPtr child = MakeChild();
  Host host(320, 240);
  {
    PropertiesPtr panel;
    panel->SetPageSink(&sink);
    const long page = AddPage(panel.panel, "General");
    ASSERT_EQ(panel->AddPageControl(page, child.get(), 0), S_OK);
    ASSERT_EQ(panel->PutInWindow(host.hwnd(), nullptr), S_OK);
    ASSERT_EQ(panel->ShowPage(page), S_OK);
    panel_test::Settle();
    // The host window keeps the panel; taking the panel out lets the release end it.
    panel->RemoveFromWindow();
  }
  panel_test::Settle();
  // No call cleared the sink, so the count reaches zero only if the panel releases it as it ends.
  EXPECT_EQ(sink.references, 0u);
}

}  // namespace
