// The popup menu: items and separators by raw and menu index, its attributes, check marks and
// chain; where it opens; and tracks played on the headless desktop through the idle hook: keys,
// type-ahead, the arming of click-move-click and press-drag-release, clicks outside, the capture
// taken away, chained menus reporting to their own sinks and a quit met during the track.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "button_fixture.h"
#include "ctlkit/classes.h"
#include "ctlkit/popup.h"
#include "lists/norv_popup_menu.h"
#include "norv/test_support.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using ctlkit::NorvPopupMenu;
namespace desktop = norv::desktop;
using Action = std::function<void(NorvPopupMenu& menu)>;

// Owns the one reference from creation, like a scoped pointer that must not be copied. Texts are
// added in order; a null or empty text becomes a separator, which takes up a raw index but no menu
// index.
struct MenuPtr {
  explicit MenuPtr(std::vector<const char*> texts = {}) {
    INorvPopup* made = nullptr;
    EXPECT_EQ(ctlkit::CreateObjectByClass(CLSID_NorvPopupMenu, IID_INorvPopupMenu, reinterpret_cast<void**>(&made)), S_OK);
    menu = static_cast<NorvPopupMenu*>(made);
    // Position -1 appends, so the raw indices follow the order of the texts.
    for (const char* text : texts) EXPECT_EQ(menu->AddItem(text, -1), S_OK);
  }
  ~MenuPtr() {
    // A failed creation does not stop the constructor, so the pointer may be null.
    if (menu != nullptr) menu->Release();
  }
  NorvPopupMenu* operator->() const { return menu; }
  NorvPopupMenu* menu;
};

// A sink that records each choice and answers `answer`.
class ChoiceSink final : public INorvPopupSink {
 public:
  HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
  // The count only records what the menus hold and never deletes: the sinks live on the stack of a
  // test, which checks or clears them before they go.
  ULONG AddRef() override { return ++references; }
  ULONG Release() override { return --references; }
  HRESULT OnChoose(INorvPopup* menu, long raw_index) override {
    choices.push_back({menu, raw_index});
    return answer;
  }
  std::vector<std::pair<INorvPopup*, long>> choices;
  HRESULT answer = S_FALSE;
  ULONG references = 0;
};

// Tracks the menu at (x, y); each time its loop has nothing to do, the next action runs.
HRESULT TrackWith(NorvPopupMenu* menu, POINT at, std::vector<Action> actions, long* result) {
  // The hook below shares this counter by reference, so after the track it tells how many actions
  // really ran.
  std::size_t next = 0;
  desktop::set_idle_hook([&](const desktop::IdleLoop&) {
    // Idle calls from before the window opens, or after the last action, must not use up or
    // overrun the list.
    if (menu->window() == nullptr || next >= actions.size()) return;
    actions[next++](*menu);
    // An action that only looks leaves the loop nothing to wake for: the next one still comes.
    if (HWND window = menu->window()) PostMessageA(window, WM_NULL, 0, 0);
  });
  const HRESULT hr = menu->Track(at.x, at.y, result);
  // The hook captured locals of this call and would outlive them if it stayed set.
  desktop::set_idle_hook(nullptr);
  EXPECT_EQ(next, actions.size()) << "actions left undone";
  EXPECT_EQ(menu->window(), nullptr);
  return hr;
}

// The helpers from here on return actions and do not act at once, because the input must be sent
// while the menu's own loop is running.
Action Key(int vk) {
  return [vk](NorvPopupMenu&) { desktop::key_press(vk); };
}
Action Type(const char* text) {
  return [text](NorvPopupMenu&) { desktop::type_text(text); };
}
// Takes an idle step of its own, so the input of the step before has been handled when the
// highlight is read. The index is raw, counting separators, and -1 means that no item is hot.
Action Expect(long hot) {
  return [hot](NorvPopupMenu& menu) { EXPECT_EQ(menu.hot_index(), hot); };
}
// The screen point in the middle of a row of the menu (or of a menu chained `below` it).
POINT RowPoint(NorvPopupMenu& menu, long raw, LONG below = 0) {
  // Row rectangles are relative to the window, so its screen origin is added. A chained menu is
  // reached through the rows of the first one, shifted down by `below`, which fits when both menus
  // have rows of the same size.
  RECT window{};
  GetWindowRect(menu.window(), &window);
  const RECT& row = menu.item(raw)->row;
  return POINT{window.left + (row.left + row.right) / 2, window.top + below + (row.top + row.bottom) / 2};
}
Action MoveTo(long raw, LONG below = 0) {
  // Measured when the action runs, since the window does not exist while the list is being built.
  return [raw, below](NorvPopupMenu& menu) {
    const POINT p = RowPoint(menu, raw, below);
    desktop::mouse_move(p.x, p.y);
  };
}
// A click on the row: its press arms the menu, its release chooses.
Action Release(long raw) {
  return [raw](NorvPopupMenu& menu) {
    const POINT p = RowPoint(menu, raw);
    desktop::click(p.x, p.y);
  };
}
// The release of a press made earlier.
Action Up(long raw) {
  return [raw](NorvPopupMenu& menu) {
    const POINT p = RowPoint(menu, raw);
    // No press is sent, so the outcome depends on whether the menu was armed earlier by moves or
    // by a press on it.
    desktop::mouse_up(p.x, p.y);
  };
}

constexpr POINT kAt{300, 200};

TEST(PopupMenuItems, SeparatorsCountByRawIndexButNotByMenuIndex) {
  // Raw indices are Alpha 0, separator 1, Beta 2 and separator 3; menu indices are Alpha 0 and
  // Beta 1. The empty text counts as a separator too, which is why menu index 2 is out of range
  // below.
  MenuPtr menu({"Alpha", nullptr, "Beta", ""});
  char text[16] = {};
  EXPECT_EQ(menu->GetItemText(1, text, sizeof text), S_OK);
  EXPECT_STREQ(text, "Beta");
  EXPECT_EQ(menu->GetItemText(2, text, sizeof text), E_INVALIDARG);
  // "Alpha" needs six bytes with its terminator. The text is refused and not cut when the buffer
  // is one short, unlike in the list box.
  EXPECT_EQ(menu->GetItemText(0, text, 5), E_FAIL);
  EXPECT_EQ(menu->GetItemText(0, text, 6), S_OK);
  // The two setters report the same bad index with different codes, and callers may depend on
  // either.
  EXPECT_EQ(menu->SetItemDisabled(2, 1), E_FAIL);
  EXPECT_EQ(menu->SetItemFlags(2, 0), E_INVALIDARG);
  long state = -1;
  EXPECT_EQ(menu->GetCheck(1, &state), S_OK);
  EXPECT_EQ(state, 0);
  // RemoveItem counts raw: 1 is the separator.
  EXPECT_EQ(menu->RemoveItem(1), S_OK);
  // Alpha, Beta and the last separator remain as raw 0 to 2, so 3 is past the end.
  EXPECT_EQ(menu->RemoveItem(3), E_INVALIDARG);
  // The text is optional, and a separator in this place would compare as empty and fail the check
  // without throwing.
  EXPECT_EQ(menu->item(1)->text.value_or(""), "Beta");
}

TEST(PopupMenuItems, AttributesAndTheMeasuredSize) {
  MenuPtr menu;
  EXPECT_EQ(menu->SetAttribute(ctlkit::kPopupAttrFontSize, 20), S_FALSE);  // no items yet
  EXPECT_EQ(menu->AddItem("Open", -1), S_OK);
  // The name travels as a pointer inside the integer argument, so a plain 0 is a null name and is
  // refused.
  EXPECT_EQ(menu->SetAttribute(ctlkit::kPopupAttrFontName, reinterpret_cast<LONG_PTR>("Arial")), S_OK);
  EXPECT_EQ(menu->SetAttribute(ctlkit::kPopupAttrFontName, 0), E_INVALIDARG);
  EXPECT_EQ(menu->SetAttribute(ctlkit::kPopupAttrRenderStyle, 2), S_OK);
  EXPECT_EQ(menu->SetAttribute(77, 1), E_NOTIMPL);
  std::int32_t style = -1;
  EXPECT_EQ(menu->GetAttribute(ctlkit::kPopupAttrRenderStyle, &style), S_OK);
  EXPECT_EQ(style, 2);
  // An unknown attribute answers E_FAIL when read but E_NOTIMPL when set.
  EXPECT_EQ(menu->GetAttribute(77, &style), E_FAIL);
  EXPECT_EQ(menu->GetAttribute(ctlkit::kPopupAttrRenderStyle, nullptr), E_INVALIDARG);

  // Rows are the text height plus 4, from y = 4, the line space apart; the width is the widest
  // text plus 28, and a width of 4n + 1 is widened by one.
  SIZE text{}, size{};
  // The expected size is built from the measured text, so the test holds for whatever size the
  // font gives.
  menu->item(0)->renderer->GetSize(&text);
  ASSERT_EQ(menu->GetAttribute(ctlkit::kPopupAttrSize, &size), S_OK);
  LONG width = text.cx + 28;
  // For example, a text 29 wide gives 57, which is 4 * 14 + 1 and becomes 58; a text 30 wide stays
  // at 58.
  if (width % 4 == 1) ++width;
  EXPECT_EQ(size.cx, width);
  // In order: the space above the first row, the row itself (text plus 4), one line space after it
  // and 6 at the bottom. A text 16 high with a line space of 2 would give 4 + 20 + 2 + 6 = 32.
  EXPECT_EQ(size.cy, 4 + text.cy + 4 + NorvPopupMenu::look().line_space + 6);
  EXPECT_EQ(menu->item(0)->row.top, 4);
  EXPECT_EQ(menu->item(0)->row.left, 4);

  // A shown check column widens it by the mark.
  menu->SetFlags(1);
  menu->SetCheck(0, 1);
  SIZE checked{};
  menu->GetAttribute(ctlkit::kPopupAttrSize, &checked);
  // A lower bound, since the widening step above can add one more pixel.
  EXPECT_GE(checked.cx, size.cx + 20);
}

TEST(PopupMenuItems, ChecksInNormalAndRadioMode) {
  MenuPtr menu({"a", "b", "c", "d"});
  // Leaves a mark on item 1, so the next step also shows that entering radio mode clears older
  // marks.
  EXPECT_EQ(menu->ToggleCheck(1), S_OK);
  EXPECT_EQ(menu->ToggleCheck(9), E_INVALIDARG);
  EXPECT_EQ(menu->SelectOnly(2), S_OK);
  EXPECT_TRUE(menu->radio());
  long state = 0;
  for (long i : {0, 1, 3}) {
    menu->GetCheck(i, &state);
    EXPECT_EQ(state, 0) << i;
  }
  menu->GetCheck(2, &state);
  EXPECT_EQ(state, 1);
  // In radio mode a mark can only be moved by checking another item; flipping or clearing a single
  // one is refused, which keeps the group consistent.
  EXPECT_EQ(menu->ToggleCheck(1), E_NOTIMPL);
  EXPECT_EQ(menu->SetCheck(1, 0), E_NOTIMPL);
  // Checking item 3 takes the mark from item 2 in the same call.
  EXPECT_EQ(menu->SetCheck(3, 1), S_OK);
  menu->GetCheck(3, &state);
  EXPECT_EQ(state, 1);
  menu->GetCheck(2, &state);
  EXPECT_EQ(state, 0);
  // The count itself unchecks every item; outside the range radio mode ends.
  EXPECT_EQ(menu->SelectOnly(4), S_OK);
  menu->GetCheck(3, &state);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(menu->SelectOnly(-1), S_OK);
  EXPECT_FALSE(menu->radio());
}

TEST(PopupMenuItems, ChainsNeedASinkAndNeverLoop) {
  MenuPtr first({"a"}), second({"b"});
  // The second menu has no sink yet, and a chained menu's choice could then reach nobody.
  EXPECT_EQ(first->SetNextMenu(second.menu), E_FAIL);
  ChoiceSink sink;
  second->SetNotify(&sink);
  // The menu takes one reference to its sink and returns it when the sink is replaced by null.
  EXPECT_EQ(sink.references, 1u);
  EXPECT_EQ(first->SetNextMenu(second.menu), S_OK);
  void* next = nullptr;
  EXPECT_EQ(first->GetAttribute(ctlkit::kPopupAttrNextMenu, &next), S_OK);
  // The value handed out is an interface pointer, and its address may differ from that of the
  // object, hence the cast before comparing.
  EXPECT_EQ(next, static_cast<INorvPopup*>(second.menu));
  // The first menu gets a sink as well, so the refusal that follows is about the loop and not
  // about a missing sink, which would answer E_FAIL.
  first->SetNotify(&sink);
  EXPECT_EQ(second->SetNextMenu(first.menu), E_INVALIDARG);
  // The link is undone first, so that the next refusal cannot come from an existing chain.
  EXPECT_EQ(first->SetNextMenu(nullptr), S_OK);
  // A popup of another class (with a sink) shares no popup.
  class OtherPopup final : public INorvPopup {
   public:
    explicit OtherPopup(IUnknown* sink) : sink_(sink) {}
    HRESULT QueryInterface(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the stack, so the count is constant and nothing is ever deleted.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT AddItem(const char*, long) override { return E_NOTIMPL; }
    HRESULT GetItemText(long, char*, long) override { return E_NOTIMPL; }
    HRESULT RemoveItem(long) override { return E_NOTIMPL; }
    HRESULT Track(long, long, long*) override { return E_NOTIMPL; }
    HRESULT SetAttribute(long, LONG_PTR) override { return E_NOTIMPL; }
    // Answers for the sink alone. That gets it past the check for a sink, so what is refused is
    // the foreign class: E_INVALIDARG and not E_FAIL.
    HRESULT GetAttribute(long id, void* out) override {
      if (id != ctlkit::kPopupAttrSink) return E_FAIL;
      *static_cast<IUnknown**>(out) = sink_;
      return S_OK;
    }
    HRESULT SetNotify(IUnknown*) override { return E_NOTIMPL; }
    HRESULT SetNextMenu(INorvPopup*) override { return E_NOTIMPL; }
    HRESULT SelectOnly(long) override { return E_NOTIMPL; }
    HRESULT ToggleCheck(long) override { return E_NOTIMPL; }
    HRESULT SetCheck(long, long) override { return E_NOTIMPL; }
    HRESULT GetCheck(long, long*) override { return E_NOTIMPL; }
    HRESULT SetFlags(long) override { return E_NOTIMPL; }
    HRESULT SetItemDisabled(long, long) override { return E_NOTIMPL; }
    HRESULT SetItemFlags(long, long) override { return E_NOTIMPL; }

   private:
    IUnknown* sink_;
  } other(&sink);
  EXPECT_EQ(first->SetNextMenu(&other), E_INVALIDARG);
  // The sink was declared after the menus and is destroyed before them, so it must be withdrawn
  // here, or they would still hold it.
  first->SetNotify(nullptr);
  second->SetNotify(nullptr);
  EXPECT_EQ(sink.references, 0u);
}

TEST(PopupMenuPlace, WhereThePopupOpens) {
  struct Case {
    const char* name;
    POINT at;
    long first_row;
    POINT expected;
  };
  const SIZE screen{640, 480}, size{100, 60}, shadow{8, 8};
  // The popup's left is the point less half the width: 300 - 50 = 250. Its top is the point less
  // the 4 above the first row and half that row: 200 - 4 - 10 = 186. Near the top-left, -40 and -9
  // become 0. At the bottom-right the limit leaves room for the shadow: 640 - 100 - 8 = 532 and
  // 480 - 60 - 8 = 412.
  const Case cases[] = {
      {"centred across the point, the first row's middle on it", {300, 200}, 20, {250, 186}},
      {"without items the top is the point", {300, 200}, 0, {250, 200}},
      {"the top-left corner", {10, 5}, 20, {0, 0}},
      {"the bottom-right corner keeps body and shadow on the screen", {639, 479}, 20, {532, 412}},
  };
  for (const Case& c : cases) {
    const POINT at = ctlkit::PlacePopup(screen, c.at, size, c.first_row, shadow);
    EXPECT_EQ(at.x, c.expected.x) << c.name;
    EXPECT_EQ(at.y, c.expected.y) << c.name;
  }
}

TEST(PopupMenuTrack, KeysChooseAndCancel) {
  struct Case {
    const char* name;
    std::vector<const char*> items;
    std::vector<Action> actions;
    HRESULT hr;
    long result;
  };
  // Raw indices are Apple 0, separator 1, Banana 2 and Cherry 3. Expect takes these, while the
  // result of a track is a menu index, so Banana is hot as 2 but chosen as 1.
  const std::vector<const char*> abc = {"Apple", nullptr, "Banana", "Cherry"};
  // In the long case Up does nothing without a hot item, Down goes 0, 2, 3 and stays, and three
  // Ups go 2, 0 and stay. Typed letters add up to a prefix: b lights Bold and the full "bolt"
  // moves on to Bolt. The z before it matched nothing and is not kept in the prefix.
  const Case cases[] = {
      {"Down, Down, Enter chooses B after the separator", abc, {Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, S_OK, 1},
      {"Escape", abc, {Key(VK_DOWN), Key(VK_ESCAPE)}, E_FAIL, -1},
      {"Enter without a hot item", abc, {Key(VK_RETURN)}, E_FAIL, -1},
      {"Down stops on the last, Up on the first",
       abc,
       {Key(VK_UP), Expect(-1), Key(VK_DOWN), Expect(0), Key(VK_DOWN), Expect(2), Key(VK_DOWN), Key(VK_DOWN), Expect(3),
        Key(VK_UP), Key(VK_UP), Key(VK_UP), Expect(0), Key(VK_RETURN)},
       S_OK, 0},
      {"type-ahead from no hot item starts after item 0",
       {"Able", "Bold", "Axe"},
       {Type("a"), Expect(2), Key(VK_RETURN)}, S_OK, 2},
      {"type-ahead cannot reach item 0 alone", {"Able", "Bold"}, {Type("a"), Expect(-1), Key(VK_RETURN)}, E_FAIL, -1},
      {"a letter that starts nothing leaves the highlight",
       {"Able", "Bold", "Bolt"},
       {Key(VK_DOWN), Type("z"), Expect(0), Type("bolt"), Expect(2), Key(VK_RETURN)}, S_OK, 2},
  };
  for (const Case& c : cases) {
    MenuPtr menu(c.items);
    // A start value that no track gives, so an unwritten result is noticed.
    long result = -7;
    EXPECT_EQ(TrackWith(menu.menu, kAt, c.actions, &result), c.hr) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

// Type-ahead compares whole characters, ignoring case: a character beyond ASCII finds the item
// that starts with it and never the item that starts with the letter of its low byte.
TEST(PopupMenuTrack, TypeAheadTakesCharactersBeyondAsciiWhole) {
  struct Case {
    const char* name;
    std::vector<const char*> items;
    std::vector<Action> actions;
    long result;
  };
  // Apple fills item 0, which the search passes over when nothing is hot, so the items under test
  // start at 1. In the case with ß, the letters "stra" already fit Strasse at 1; only the whole
  // last character moves the highlight to 2. Plain u and ü stay different letters, while ü and Ü
  // differ only in case.
  const Case cases[] = {
      {"ř (U+0159, low byte Y) finds Řada, not Yellow",
       {"Apple", "Yellow", "\u0158ada"},
       {Type("\u0159"), Expect(2), Key(VK_RETURN)}, 2},
      {"ü finds Übersicht", {"Apple", "Ubuntu", "\u00DCbersicht"}, {Type("\u00FC"), Expect(2), Key(VK_RETURN)}, 2},
      {"Ü finds Übersicht", {"Apple", "\u00DCbersicht", "Ubuntu"}, {Type("\u00DC"), Expect(1), Key(VK_RETURN)}, 1},
      {"u still finds Ubuntu only", {"Apple", "\u00DCbersicht", "Ubuntu"}, {Type("u"), Expect(2), Key(VK_RETURN)}, 2},
      {"a typed name with ß is matched whole",
       {"Apple", "Strasse", "Stra\u00DFe"},
       {Type("STRA\u00DF"), Expect(2), Key(VK_RETURN)}, 2},
      {"a character that starts nothing leaves the highlight",
       {"Apple", "Yellow"},
       {Key(VK_DOWN), Type("\u0159"), Expect(0), Type("y"), Expect(1), Key(VK_RETURN)}, 1},
  };
  for (const Case& c : cases) {
    MenuPtr menu(c.items);
    long result = -7;
    EXPECT_EQ(TrackWith(menu.menu, kAt, c.actions, &result), S_OK) << c.name;
    EXPECT_EQ(result, c.result) << c.name;
  }
}

TEST(PopupMenuTrack, DisabledItemsAreSkippedByKeysAndChooseNothing) {
  MenuPtr menu({"a", "b", "c"});
  menu->SetItemDisabled(1, 1);
  long result = -7;
  // The second Down passes over the disabled item 1 and lands on 2.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {Key(VK_DOWN), Key(VK_DOWN), Expect(2), Key(VK_RETURN)}, &result), S_OK);
  EXPECT_EQ(result, 2);
  // The mouse can light a disabled item; choosing it answers nothing.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {MoveTo(1), MoveTo(1), MoveTo(1), MoveTo(1), Expect(1), Release(1)}, &result),
            E_FAIL);
  // The earlier track left 2 here, so -1 shows that the refused choice was reported as none.
  EXPECT_EQ(result, -1);
}

TEST(PopupMenuTrack, TheOpeningReleaseChoosesNothingUntilTheMenuIsArmed) {
  MenuPtr menu({"One", "Two", "Three"});
  long result = -7;
  // The move count carries from menu to menu; one armed by moves leaves it at its start.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {MoveTo(1), MoveTo(2), MoveTo(1), MoveTo(2), Key(VK_ESCAPE)}, &result), E_FAIL);
  // The press that opened the menu is released where it was: the menu stays open; three moves
  // over an item arm it and the release chooses that item.
  desktop::mouse_move(kAt.x, kAt.y);
  desktop::mouse_down(kAt.x, kAt.y);
  // Drains the press before the track starts, so that the menu's loop meets only its release and
  // does not take the press for a click outside.
  desktop::run_until_idle();  // the host's press, which opens the menu
  // The steps are: release at the opening point, check that the window is still there, three moves
  // over item 2 to arm the menu, then the release that chooses. The check needs its own step,
  // because the release is handled only after its action returns.
  const HRESULT hr = TrackWith(menu.menu, kAt,
                               {[](NorvPopupMenu&) { desktop::mouse_up(kAt.x, kAt.y); },
                                [](NorvPopupMenu& m) { EXPECT_NE(m.window(), nullptr); }, MoveTo(2), MoveTo(2), MoveTo(2),
                                Expect(2), Up(2)},
                               &result);
  EXPECT_EQ(hr, S_OK);
  EXPECT_EQ(result, 2);
  // Press-drag-release: a press on the popup arms it at once.
  EXPECT_EQ(TrackWith(menu.menu, kAt,
                      {[](NorvPopupMenu& m) {
                         const POINT p = RowPoint(m, 0);
                         // The press lands on item 0 and the release on item 1. The answer is the
                         // item under the release, and a single move is enough because the press
                         // has already armed the menu.
                         desktop::mouse_down(p.x, p.y);
                       },
                       MoveTo(1), Up(1)},
                      &result),
            S_OK);
  EXPECT_EQ(result, 1);
}

TEST(PopupMenuTrack, AClickOutsideOrTheCaptureTakenAwayCancels) {
  MenuPtr menu({"One", "Two"});
  // Serves twice: the click at (20, 20) lands on this window, well away from the menu, and later
  // it takes the capture.
  control_test::Backdrop other(0, 0, 100, 100);
  long result = -7;
  EXPECT_EQ(TrackWith(menu.menu, kAt,
                      {[](NorvPopupMenu&) {
                         desktop::mouse_move(20, 20);
                         desktop::mouse_down(20, 20);
                         desktop::mouse_up(20, 20);
                       }},
                      &result),
            E_FAIL);
  EXPECT_EQ(result, -1);
  // Reset, so that the -1 of the first track cannot stand in for the second.
  result = -7;
  // An item is hot when the capture goes, so this also shows that losing the capture does not
  // choose it.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {Key(VK_DOWN), [&](NorvPopupMenu&) { SetCapture(other.hwnd); }}, &result), E_FAIL);
  EXPECT_EQ(result, -1);
  // The other window still holds the capture; left there, it would look like an open menu to later
  // code that asks GetCapture.
  ReleaseCapture();
}

TEST(PopupMenuTrack, RadioModeAndTogglesFollowTheChoice) {
  MenuPtr menu({"a", "b", "c", "d"});
  menu->SelectOnly(2);
  long result = -7;
  // Starting with no hot item, four Downs light 0, 1, 2 and 3; the mark on item 2 does not affect
  // where the keys start.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_DOWN), Key(VK_RETURN)}, &result),
            S_OK);
  EXPECT_EQ(result, 3);
  std::vector<long> checks;
  for (long i = 0; i < 4; ++i) {
    long state = 0;
    menu->GetCheck(i, &state);
    checks.push_back(state);
  }
  // The choice moved the mark from item 2 to item 3, and radio mode stays on, as the refused
  // toggle shows.
  EXPECT_EQ(checks, (std::vector<long>{0, 0, 0, 1}));
  EXPECT_EQ(menu->ToggleCheck(0), E_NOTIMPL);
  // Out of radio mode a choice flips its mark.
  menu->SelectOnly(-1);
  EXPECT_EQ(TrackWith(menu.menu, kAt, {Key(VK_DOWN), Key(VK_RETURN)}, &result), S_OK);
  long state = 0;
  menu->GetCheck(0, &state);
  EXPECT_EQ(state, 1);
}

TEST(PopupMenuTrack, AChainedMenusChoiceReachesOnlyItsSink) {
  MenuPtr first({"a", "b"}), second({"c", "d"});
  ChoiceSink first_sink, second_sink;
  first->SetNotify(&first_sink);
  second->SetNotify(&second_sink);
  ASSERT_EQ(first->SetNextMenu(second.menu), S_OK);
  // The chained menu lies directly under the first, so the first one's height is the shift from a
  // row to its counterpart there.
  const LONG below = first->Measure().cy;
  long result = -7;
  EXPECT_EQ(TrackWith(first.menu, kAt, {MoveTo(1, below), MoveTo(1, below), MoveTo(1, below), Release(1)}, &result),
            E_FAIL);
  // The tracked menu reports nothing of its own when the choice belongs to the chained one; the
  // caller learns of it only through that menu's sink.
  EXPECT_EQ(result, -1);
  EXPECT_TRUE(first_sink.choices.empty());
  ASSERT_EQ(second_sink.choices.size(), 1u);
  // The sink is told which menu was chosen from, so one sink could serve several menus and still
  // tell them apart.
  EXPECT_EQ(second_sink.choices[0].first, static_cast<INorvPopup*>(second.menu));
  EXPECT_EQ(second_sink.choices[0].second, 1);

  // A sink that takes this menu's choice leaves no answer.
  first_sink.answer = S_OK;
  EXPECT_EQ(TrackWith(first.menu, kAt, {Key(VK_DOWN), Key(VK_RETURN)}, &result), E_FAIL);
  ASSERT_EQ(first_sink.choices.size(), 1u);
  // The choice was made and delivered, although Track answered E_FAIL: that code alone does not
  // mean the user cancelled.
  EXPECT_EQ(first_sink.choices[0].second, 0);
  // Both sinks die before the menus, so the chain is undone and the sinks are withdrawn while all
  // four objects still exist.
  first->SetNextMenu(nullptr);
  first->SetNotify(nullptr);
  second->SetNotify(nullptr);
}

TEST(PopupMenuTrack, AQuitMetDuringTheTrackEndsTheCallersLoopAfterwards) {
  MenuPtr menu({"a"});
  long result = -7;
  EXPECT_EQ(TrackWith(menu.menu, kAt, {[](NorvPopupMenu&) { PostQuitMessage(5); }}, &result), E_FAIL);
  MSG msg{};
  // The quit must be taken out here before the menu is tracked again, or the second track would
  // meet it too.
  ASSERT_TRUE(PeekMessageA(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, WPARAM(5));
  // The same menu works again after a track that was broken off by a quit.
  EXPECT_EQ(TrackWith(menu.menu, kAt, {Key(VK_DOWN), Key(VK_RETURN)}, &result), S_OK);
  EXPECT_EQ(result, 0);
}

TEST(PopupMenuLook, TheThreeStylesOverTheDesktop) {
  ASSERT_TRUE(norv::test::pinned_fonts_installed());
  control_test::Backdrop backdrop(0, 0, 1024, 768);
  // The backdrop has to be painted before the popup opens, because the picture includes what shows
  // around it.
  desktop::run_until_idle();
  for (long style : {0, 1, 2}) {
    MenuPtr menu({"Open", "Save as", nullptr, "Grey", "Checked"});
    menu->SetAttribute(ctlkit::kPopupAttrRenderStyle, style);
    menu->SetFlags(1);
    // Menu indices skip the separator: 2 is Grey and 3 is Checked, at raw 3 and 4.
    menu->SetItemDisabled(2, 1);
    menu->SetCheck(3, 1);
    desktop::Image seen;
    long result = 0;
    TrackWith(menu.menu, kAt,
              {Key(VK_DOWN), Key(VK_DOWN),
               [&](NorvPopupMenu& m) {
                 RECT r;
                 GetWindowRect(m.window(), &r);
                 // Escape comes only after this step, since the window must still be open when the
                 // screen is captured.
                 seen = control_test::Crop(desktop::capture_desktop(), r);
               },
               Key(VK_ESCAPE)},
              &result);
    const std::string golden = "ctlkit/tests/data/popup_menu/style_" + std::to_string(style) + ".png";
    EXPECT_TRUE(norv::test::matches_golden(seen.pixels, seen.width, seen.height, golden)) << style;
  }
}

TEST(PopupAtCursor, ChoosesAmongTheNonEmptyTextsAtTheCursor) {
  // The function takes no position, so the pointer is placed first and its move is handled before
  // the call.
  desktop::mouse_move(200, 150);
  desktop::run_until_idle();
  struct Case {
    std::vector<int> keys;
    long chosen;
  };
  // The answer counts only the texts that are shown. Copy, Move and Link remain, so two Downs
  // reach Move, which answers 1 although it is fourth in the list passed in.
  const Case cases[] = {{{VK_DOWN, VK_DOWN, VK_RETURN}, 1}, {{VK_ESCAPE}, -1}};
  for (const Case& c : cases) {
    std::size_t next = 0;
    // The menu is open while something holds the capture.
    desktop::set_idle_hook([&](const desktop::IdleLoop&) {
      // One key goes out per idle call, and none before the menu holds the capture, since a key
      // sent earlier would not reach it.
      if (next < c.keys.size() && GetCapture() != nullptr) desktop::key_press(c.keys[next++]);
    });
    EXPECT_EQ(ctlkit::PopupAtCursor({"Copy", "", nullptr, "Move", "Link"}), c.chosen);
    desktop::set_idle_hook(nullptr);
    // Fails when the menu closed before it had received all the keys.
    EXPECT_EQ(next, c.keys.size());
  }
}

}  // namespace
