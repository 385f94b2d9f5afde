// The help panel in the host's window: its children in the panel file's order, the frame
// buttons, the navigation buttons following the history, the print control, the title, the
// scroll bars and the page view scrolling by bands.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ctlkit/com_ref.h"
#include "ctlkit/control.h"
#include "ctlkit/ids.h"
#include "ctlkit/look_config.h"
#include "directory/dir_main.h"
#include "display/anchors.h"
#include "display/layout_line.h"
#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "panel_fixture.h"
#include "panel/panel_directory.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::HelpFrameButtons;
using help::HelpNavigationButtons;
using help::HelpPrintControl;
using help::HelpScrollBars;

// Greyed tests for both bits together, so a control with only one of them set does not count as
// greyed. The print test further down checks kStateDisabled by itself.
constexpr DWORD kGreyed = ctlkit::kStateDisabled | ctlkit::kStateGhosted;

// Each test gets a new folder of five pages and a panel wired to the host window, with no page
// shown yet. Show puts a page into the view; the static helpers then read a control's state or
// place. Most tests follow that path: show, act through a button, bar or message, then compare
// what the panel, the view or the directory reports.
class HelpPanelControls : public help::test::InHostWindow {
 protected:
  // The page files and the current directory have to stand before Wire. Show names its pages as
  // "..\Help\Content\Fxd\...", which resolves only when the process stands in a folder beside Help
  // or in Help itself, here suite/Help.
  void SetUp() override {
    InHostWindow::SetUp();
    const std::filesystem::path suite = norv::test::fresh_dir("suite");
    const std::filesystem::path pages = suite / "Help" / "Content" / "Fxd";
    norv::test::write_file(pages / "1wel01.htm", "<TITLE>Home</TITLE><P>Welcome<P>");
    norv::test::write_file(pages / "two.htm", "<TITLE>Two</TITLE><P>Second<P>");
    // This page has no TITLE, which RealClicksFollowALinkAndComeBack relies on when it expects an
    // empty label. The plain paragraph comes first so that the top line is free of links, as the
    // cursor test needs.
    norv::test::write_file(pages / "link.htm", "<P>Plain words</P><P><A HREF=\"../Help/Content/Fxd/two.htm\">Linked words</A></P>");
    std::string lines = "<TITLE>Long</TITLE>";
    // A hundred paragraphs make the page much taller than the view, while each line stays short
    // enough that no horizontal bar is needed.
    for (int i = 0; i < 100; ++i) lines += "<P>Line " + std::to_string(i) + "</P>";
    norv::test::write_file(pages / "long.htm", lines);
    // The index page has the same hundred lines under its own title. "</TITLE>" is 8 characters
    // long, so adding 8 to where it is found gives the first "<P>".
    norv::test::write_file(pages / "Index01.htm", "<TITLE>Index</TITLE>" + lines.substr(lines.find("</TITLE>") + 8));
    ASSERT_TRUE(SetCurrentDirectoryA((suite / "Help").string().c_str()));
    Wire();
  }

  // The panel made afresh, so that it takes what was registered since.
  void ReleaseAndWireAgain() {
    // The old window goes before the new one is made, and Wire then works on the new host_.
    // Controls fetched from ui_ before this call belong to the earlier panel, so fetch them again
    // afterwards.
    DestroyWindow(host_);
    host_ = help::test::MakeHostWindow();
    ASSERT_NE(host_, nullptr);
    Wire();
  }

  // The stand-in cursor provider registered and the panel made afresh to take it.
  void WireWithTheCursorProvider() {
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "regsvr32").string(), "/s",
                                    (norv::test::bin_dir() / "cursorprovider.so").string()}),
              0);
    ReleaseAndWireAgain();
  }

  // ShowPage returns S_OK even for a page that cannot be read, as the busy cursor test shows, so
  // PresentPage's code is the one that tells whether the page came up. Dispatch then handles the
  // messages still waiting. A failed ASSERT returns from Show alone, and the calling test runs on.
  void Show(const char* page) {
    ASSERT_EQ(directory_.ShowPage(0, 1, std::string("..\\Help\\Content\\Fxd\\") + page), S_OK);
    ASSERT_EQ(directory_.PresentPage().code, 7);
    Dispatch();
  }

  // Returns the panel's children by position. The pointers are borrowed: the reference that came
  // with each is given back at once, so they are good for comparing and for use while the panel
  // keeps its children, and must not be released by the caller.
  std::vector<INorvControl*> Children() {
    long count = 0;
    // An ASSERT cannot stand here because it returns without a value and this function returns a
    // vector.
    EXPECT_EQ(ui_.Panel()->GetPanelValue(ctlkit::kPanelValueChildCount, 0, &count), S_OK);
    std::vector<INorvControl*> children;
    for (long i = 0; i < count; ++i) {
      INorvControl* child = nullptr;
      ui_.Panel()->GetPanelValue(ctlkit::kPanelValueChildAt, i, &child);
      // A null child is stored as well, so a gap shows up at its own position instead of moving
      // the later children forward.
      children.push_back(child);
      if (child != nullptr) child->Release();
    }
    return children;
  }

  static bool Greyed(INorvControl* control) { return (control->GetState() & kGreyed) == kGreyed; }
  static bool Hidden(INorvControl* control) { return (control->GetState() & ctlkit::kStateHidden) != 0; }
  // GetRect answers in screen coordinates. MapWindowPoints with a null source window maps from the
  // screen, and it takes the RECT as two points, the top left and bottom right corners. With the
  // parent's client area starting at (100, 50), a control at (130, 70) comes out at (30, 20).
  static RECT Placed(INorvControl* control, HWND parent) {
    RECT rect{};
    control->GetRect(&rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
  }
};

TEST_F(HelpPanelControls, TheThirteenChildrenComeInThePanelFilesOrder) {
  // The lists are compared by address, so the panel and the helper objects must hand out the same
  // INorvControl pointer for a control. The view is cast because its own class pointer has to
  // become that interface's pointer before the two can be compared.
  const std::vector<INorvControl*> expected{
      ui_.FrameButtons()->Button(HelpFrameButtons::kMinimize),
      ui_.FrameButtons()->Button(HelpFrameButtons::kMaximize),
      ui_.FrameButtons()->Button(HelpFrameButtons::kClose),
      ui_.PrintControl()->Button(HelpPrintControl::kPrint),
      ui_.PrintControl()->Button(HelpPrintControl::kCancel),
      ui_.ScrollBars()->Bar(HelpScrollBars::kVertical),
      ui_.ScrollBars()->Bar(HelpScrollBars::kHorizontal),
      ui_.TitleLabel()->Label(),
      ui_.NavigationButtons()->Button(HelpNavigationButtons::kBack),
      ui_.NavigationButtons()->Button(HelpNavigationButtons::kForward),
      ui_.NavigationButtons()->Button(HelpNavigationButtons::kHome),
      ui_.NavigationButtons()->Button(HelpNavigationButtons::kIndex),
      static_cast<INorvControl*>(ui_.View()),
  };
  EXPECT_EQ(Children(), expected);
  // Reading the caption ties the constant kForward to the control that really says "Forward",
  // which the comparison of addresses cannot show.
  char text[260] = {};
  ui_.NavigationButtons()->Button(HelpNavigationButtons::kForward)->GetAttribute(ctlkit::kAttrText, text);
  EXPECT_STREQ(text, "Forward");
  // Print shows, Cancel waits in its place.
  EXPECT_FALSE(Hidden(ui_.PrintControl()->Button(HelpPrintControl::kPrint)));
  EXPECT_TRUE(Hidden(ui_.PrintControl()->Button(HelpPrintControl::kCancel)));
}

TEST_F(HelpPanelControls, FrameButtonsOverlapByTwoPixelsAtTheTopRight) {
  RECT client{};
  GetClientRect(host_, &client);
  std::vector<RECT> placed;
  for (std::size_t i = 0; i < HelpFrameButtons::kCount; ++i) {
    placed.push_back(Placed(ui_.FrameButtons()->Button(i), host_));
  }
  // Neighbours share two pixels: if the first button ends at x 500, the second begins at 498. The
  // last one ends 26 pixels short of the client's right edge, so in a client 700 wide at 674.
  EXPECT_EQ(placed[1].left, placed[0].right - 2);
  EXPECT_EQ(placed[2].left, placed[1].right - 2);
  EXPECT_EQ(placed[2].right, client.right - 26);
  EXPECT_EQ(placed[0].bottom, placed[2].bottom);
}

// The states run one after another on the same buttons, so each must also undo what the one before
// left behind. State 2 has to bring back all three buttons that state 1 greyed, and state 3 has to
// grey Back and Home again. Index stays usable in every state of the table.
TEST_F(HelpPanelControls, TheHistoryStateGreysNavigationButtons) {
  struct Case {
    int state;
    bool back, forward, home;
  };
  const Case cases[] = {{0, false, false, false}, {1, false, false, false}, {2, true, true, true},
                        {3, false, true, false},  {4, true, false, true},   {5, true, false, true},
                        {6, false, false, false}};
  HelpNavigationButtons& buttons = *ui_.NavigationButtons();
  for (const Case& c : cases) {
    buttons.SetHistoryState(c.state);
    EXPECT_EQ(Greyed(buttons.Button(HelpNavigationButtons::kBack)), !c.back) << c.state;
    EXPECT_EQ(Greyed(buttons.Button(HelpNavigationButtons::kForward)), !c.forward) << c.state;
    EXPECT_EQ(Greyed(buttons.Button(HelpNavigationButtons::kHome)), !c.home) << c.state;
    EXPECT_FALSE(Greyed(buttons.Button(HelpNavigationButtons::kIndex))) << c.state;
  }
  // A state past the table changes nothing.
  buttons.SetHistoryState(2);
  // The loop ended in state 6, which greys Back, so state 2 first makes it usable again. The table
  // runs from 0 to 6, which makes 7 the first state past it; Back still being usable shows that
  // the call was ignored.
  buttons.SetHistoryState(7);
  EXPECT_FALSE(Greyed(buttons.Button(HelpNavigationButtons::kBack)));
}

// OnClick is called directly, without mouse messages and without Dispatch after it, so the page
// and its title must have changed by the time it returns. With two pages in the history the place
// is at the end, where only Back works; after Back it is at the start, where only Forward works.
TEST_F(HelpPanelControls, BackAndForwardFollowTheHistoryAndTheirClicks) {
  HelpNavigationButtons& buttons = *ui_.NavigationButtons();
  Show("1wel01.htm");
  Show("two.htm");
  EXPECT_FALSE(Greyed(buttons.Button(HelpNavigationButtons::kBack)));
  EXPECT_TRUE(Greyed(buttons.Button(HelpNavigationButtons::kForward)));
  buttons.OnClick(buttons.Button(HelpNavigationButtons::kBack));
  EXPECT_EQ(ui_.TitleLabel()->Text(), "Home");
  EXPECT_TRUE(Greyed(buttons.Button(HelpNavigationButtons::kBack)));
  EXPECT_FALSE(Greyed(buttons.Button(HelpNavigationButtons::kForward)));
  buttons.OnClick(buttons.Button(HelpNavigationButtons::kForward));
  EXPECT_EQ(ui_.TitleLabel()->Text(), "Two");
}

// Two limits are at work: Text() keeps the first 80 characters, and the label shows only as many
// of those as fit its 420 pixels.
TEST_F(HelpPanelControls, TheTitleLabelKeepsEightyCharactersAndShowsWhatItsRoomHolds) {
  INorvControl* label = ui_.TitleLabel()->Label();
  auto shown = [&] {
    char text[260] = {};
    label->GetAttribute(ctlkit::kAttrText, text);
    return std::string(text);
  };
  // The preferred width is the room's for a text that fits, even for the short "Home", and grows
  // beyond it for a text that does not. That is what lets the test below tell whether one more
  // letter would still have fitted.
  auto width = [&] {
    SIZE size{};
    label->GetSize(ctlkit::kSizePreferred, &size);
    return size.cx;
  };
  // The room the panel file gives the label.
  constexpr long kRoom = 420;
  EXPECT_EQ(ui_.TitleLabel()->SetText("Home"), S_OK);
  EXPECT_EQ(shown(), "Home");
  EXPECT_EQ(width(), kRoom);
  // Letters of different widths fill the room at different counts, so a limit that merely counted
  // letters would fail for some of them.
  for (const char letter : {'T', 'W', 'i'}) {
    const std::string longTitle(100, letter);
    EXPECT_EQ(ui_.TitleLabel()->SetText(longTitle.c_str()), S_OK);
    EXPECT_EQ(ui_.TitleLabel()->Text(), longTitle.substr(0, 80));
    // As much of it as the room holds: one letter more would pass it.
    const std::string part = shown();
    // rfind with position 0 looks at the start alone, so this holds only if the shown part is a
    // beginning of the title.
    EXPECT_EQ(longTitle.rfind(part, 0), 0u) << letter;
    EXPECT_EQ(width(), kRoom) << letter << ": the label keeps to its room";
    // With 79 or 80 letters showing, the 80-character limit may be what ended the text and not the
    // room, so the check is left out. With 50 showing, 51 are set on the label itself, past
    // SetText and its cutting, and must measure wider than 420.
    if (part.size() < 79) {
      label->SetAttribute(ctlkit::kAttrText, reinterpret_cast<LONG_PTR>((part + letter).c_str()));
      EXPECT_GT(width(), kRoom) << letter << ": " << part.size() << " letters are not all that fit";
    }
  }
}

// The two buttons share one place and take turns being hidden. The positions are read while Print
// is hidden, so a hidden button must keep its position. DisablePrint is a separate matter: it sets
// and clears the disabled bit after Print is visible again.
TEST_F(HelpPanelControls, PrintingPutsCancelInPrintsPlace) {
  HelpPrintControl& print = *ui_.PrintControl();
  INorvControl* printButton = print.Button(HelpPrintControl::kPrint);
  INorvControl* cancelButton = print.Button(HelpPrintControl::kCancel);
  print.SetPrinting(true);
  EXPECT_TRUE(Hidden(printButton));
  EXPECT_FALSE(Hidden(cancelButton));
  POINT printAt{}, cancelAt{};
  printButton->GetPosition(&printAt);
  cancelButton->GetPosition(&cancelAt);
  EXPECT_EQ(cancelAt.x, printAt.x);
  EXPECT_EQ(cancelAt.y, printAt.y);
  print.SetPrinting(false);
  EXPECT_FALSE(Hidden(printButton));
  EXPECT_TRUE(Hidden(cancelButton));
  ui_.DisablePrint(true);
  EXPECT_TRUE(printButton->GetState() & ctlkit::kStateDisabled);
  ui_.DisablePrint(false);
  EXPECT_FALSE(printButton->GetState() & ctlkit::kStateDisabled);
}

// The bars are measured against the view's rectangle in the host's client coordinates, 7 pixels
// away from its right and bottom edges. They are placed whether or not they show, as the
// horizontal one is still hidden when its position is read.
TEST_F(HelpPanelControls, ScrollBarsSitBesideTheViewAndShowWhenThePageIsLarger) {
  Show("1wel01.htm");
  HelpScrollBars& bars = *ui_.ScrollBars();
  EXPECT_TRUE(Hidden(bars.Bar(HelpScrollBars::kVertical))) << "a short page needs no bar";
  EXPECT_TRUE(Hidden(bars.Bar(HelpScrollBars::kHorizontal)));
  Show("long.htm");
  EXPECT_FALSE(Hidden(bars.Bar(HelpScrollBars::kVertical)));
  EXPECT_TRUE(Hidden(bars.Bar(HelpScrollBars::kHorizontal)));
  const RECT view = ui_.GetViewRect();
  const RECT vertical = Placed(bars.Bar(HelpScrollBars::kVertical), host_);
  EXPECT_EQ(vertical.left, view.right + 7);
  EXPECT_EQ(vertical.top, view.top);
  const RECT horizontal = Placed(bars.Bar(HelpScrollBars::kHorizontal), host_);
  EXPECT_EQ(horizontal.left, view.left);
  EXPECT_EQ(horizontal.top, view.bottom + 7);
  // The layout belongs to the directory and is fetched after the last Show, since another page
  // brings another layout.
  const help::CPageLayout* layout = directory_.Layout();
  ASSERT_NE(layout, nullptr);
  // The maximum is the highest top line that still leaves the view full. Lines are 15 pixels high
  // and the division drops a line that shows only in part: a view 400 high holds 26, so a layout
  // of 120 lines scrolls as far as 94.
  EXPECT_EQ(bars.Maximum(HelpScrollBars::kVertical), layout->LineCount() - (view.bottom - view.top) / 15);
}

// The short page comes first so that the vertical bar is hidden when the long one arrives, and the
// bar must then take its range, position and thumb length from the new page. The index is opened
// by its button, and its title is checked first so that the rest is known to speak of that page.
TEST_F(HelpPanelControls, AfterAShortPageALongOneShowsItsTopWithTheThumbAtTheTop) {
  Show("1wel01.htm");
  ui_.NavigationButtons()->OnClick(ui_.NavigationButtons()->Button(HelpNavigationButtons::kIndex));
  Dispatch();
  ASSERT_EQ(ui_.TitleLabel()->Text(), "Index");
  INorvControl* bar = ui_.ScrollBars()->Bar(HelpScrollBars::kVertical);
  ASSERT_FALSE(Hidden(bar));
  EXPECT_EQ(ui_.Scroll().lines, 0) << "the page shows its top";
  EXPECT_EQ(bar->GetInt(), 0) << "and the thumb is at the top of its track";
  double share = 0;
  // The hundred lines are more than twice the view's height, so the share in view has to be below
  // one half.
  bar->GetDouble(&share);
  EXPECT_LT(share, 0.5) << "a thumb as long as the share of the page in view";
}

// The window is shown first so that the view really draws. LastPaint gives the rectangle drawn
// last, in the view's client coordinates, and tells a full drawing from a band.
TEST_F(HelpPanelControls, ThreeLinesDownDrawOnlyTheBottomFortyFivePixels) {
  ShowWindow(host_, SW_SHOW);
  Show("long.htm");
  help::CRenderWindow& view = *ui_.View();
  RECT client{};
  GetClientRect(ui_.GetViewWindow(), &client);
  EXPECT_EQ(view.LastPaint().bottom, client.bottom) << "a new page is drawn whole";

  INorvControl* bar = ui_.ScrollBars()->Bar(HelpScrollBars::kVertical);
  // SetInt only moves the bar. The message then makes the view follow, and as it carries no
  // position, the new line is read from the bar. SendMessageA returns after the host has handled
  // it, so LastPaint can be read straight away.
  bar->SetInt(3);
  SendMessageA(host_, WM_VSCROLL, 0, 0);
  EXPECT_EQ(view.Scroll().lines, 3);
  const RECT band = view.LastPaint();
  EXPECT_EQ(band.left, 0);
  EXPECT_EQ(band.right, client.right);
  // Three lines of 15 pixels come into view at the bottom, which makes 45. The rest of the picture
  // moves up and is not drawn again.
  EXPECT_EQ(band.top, client.bottom - 45);
  EXPECT_EQ(band.bottom, client.bottom);

  // Back up two lines: the top 30 pixels.
  bar->SetInt(1);
  SendMessageA(host_, WM_VSCROLL, 0, 0);
  EXPECT_EQ(view.Scroll().lines, 1);
  EXPECT_EQ(view.LastPaint().top, 0);
  EXPECT_EQ(view.LastPaint().bottom, 30);
}

// Drawing a band relies on the rest of the view already being on the screen, which does not hold
// where another window lies over it. The scroll is the same three lines as in the test before, but
// here it must draw from 0 down to the client's bottom.
TEST_F(HelpPanelControls, AWindowInFrontOfTheViewMakesEveryScrollDrawItAll) {
  ShowWindow(host_, SW_SHOW);
  Show("long.htm");
  help::CRenderWindow& view = *ui_.View();
  EXPECT_FALSE(view.IsCovered());
  RECT screen{};
  GetWindowRect(ui_.GetViewWindow(), &screen);
  // A small window over the view's middle.
  HWND cover = CreateWindowA("HelpTestHost", "", WS_POPUP | WS_VISIBLE, screen.left + 40, screen.top + 40, 60, 60,
                             nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(cover, nullptr);
  // No message is dispatched between creating the cover and this check, so IsCovered has to look
  // at the windows as they stand when it is asked.
  EXPECT_TRUE(view.IsCovered());
  ui_.ScrollBars()->Bar(HelpScrollBars::kVertical)->SetInt(3);
  SendMessageA(host_, WM_VSCROLL, 0, 0);
  Dispatch();
  RECT client{};
  GetClientRect(ui_.GetViewWindow(), &client);
  EXPECT_EQ(view.Scroll().lines, 3);
  EXPECT_EQ(view.LastPaint().top, 0);
  EXPECT_EQ(view.LastPaint().bottom, client.bottom);
  // Out of the way again: bands once more.
  ShowWindow(cover, SW_HIDE);
  // The cover still exists here and is only hidden, so a window that is not visible must not count
  // as covering.
  EXPECT_FALSE(view.IsCovered());
  DestroyWindow(cover);
}

TEST_F(HelpPanelControls, RealClicksFollowALinkAndComeBack) {
  ShowWindow(host_, SW_SHOW);
  Show("link.htm");
  const help::CPageLayout* layout = directory_.Layout();
  ASSERT_NE(layout, nullptr);
  const help::CAnchorItem* anchor = nullptr;
  // Takes the first link of the page. The item lies inside the layout, so the pointer is used only
  // before the click, which brings up another page.
  for (const help::CLayoutLine& line : layout->Lines()) {
    if (line.Anchors() != nullptr && anchor == nullptr) anchor = &line.Anchors()->Items().front();
  }
  ASSERT_NE(anchor, nullptr);
  RECT view{};
  GetWindowRect(ui_.GetViewWindow(), &view);
  // The link's rectangle is in the document's coordinates, so the y of the first line is taken off
  // to get a place in the view, and 2 pixels are added to land inside the link. With the view at
  // (100, 50), the link at (8, 40) and the first line at y 10, the click goes to (110, 82).
  norv::desktop::click(static_cast<int>(view.left + anchor->rect.left + 2),
                       static_cast<int>(view.top + anchor->rect.top + 2 - layout->Lines().front().Position().y));
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory_.History().Current()->File(), "two.htm");
  EXPECT_EQ(ui_.TitleLabel()->Text(), "Two");
  RECT back{};
  // GetRect already answers in screen coordinates, which is what click takes, so the middle of the
  // button needs no mapping.
  ui_.NavigationButtons()->Button(HelpNavigationButtons::kBack)->GetRect(&back);
  norv::desktop::click((back.left + back.right) / 2, (back.top + back.bottom) / 2);
  norv::desktop::run_until_idle();
  EXPECT_EQ(directory_.History().Current()->File(), "link.htm");
  EXPECT_EQ(ui_.TitleLabel()->Text(), "") << "a page without a title keeps none of the page before";
}

TEST_F(HelpPanelControls, TheCursorIsTheLinkCursorOverLinksOnly) {
  // The cursor provider lives outside the help server: registered, the panel takes it.
  WireWithTheCursorProvider();
  Show("link.htm");
  const help::CPageLayout* layout = directory_.Layout();
  ASSERT_NE(layout, nullptr);
  const help::CAnchorItem* anchor = nullptr;
  for (const help::CLayoutLine& line : layout->Lines()) {
    if (line.Anchors() != nullptr && anchor == nullptr) anchor = &line.Anchors()->Items().front();
  }
  ASSERT_NE(anchor, nullptr);
  const long top = layout->Lines().front().Position().y;
  auto moveTo = [&](long x, long y) {
    // The callers pass document coordinates, while the message wants a place in the view. The
    // message packs y into the upper 16 bits and x into the lower: x 12 and y 30 become
    // 0x001E000C.
    y -= top;
    SendMessageA(ui_.GetViewWindow(), WM_MOUSEMOVE, 0, static_cast<LPARAM>((y << 16) | x));
    return GetCursor();
  };
  EXPECT_EQ(moveTo(anchor->rect.left + 2, anchor->rect.top + 2), LoadCursorA(nullptr, IDC_HAND));
  EXPECT_EQ(moveTo(anchor->rect.left + 2, top + 2), LoadCursorA(nullptr, IDC_ARROW)) << "plain words";
  // Going back to the link after the plain words shows that the cursor changes in both directions
  // and not just the first time.
  EXPECT_EQ(moveTo(anchor->rect.left + 2, anchor->rect.top + 2), LoadCursorA(nullptr, IDC_HAND));
  EXPECT_EQ(moveTo(anchor->rect.right + 40, anchor->rect.top + 2), LoadCursorA(nullptr, IDC_ARROW)) << "beside";
}

TEST_F(HelpPanelControls, PagesAreReadAndLaidOutUnderTheBusyCursor) {
  WireWithTheCursorProvider();
  // Two pages are shown before the log is turned on, so their cursor changes are not in it and the
  // history has something to go back to.
  Show("1wel01.htm");
  Show("two.htm");
  ctlkit::ComRef<INorvCursors> cursors;
  ASSERT_EQ(CoCreateInstance(CLSID_NorvCursors, nullptr, CLSCTX_INPROC_SERVER, IID_INorvCursors, cursors.put_void()),
            S_OK);
  const std::filesystem::path log = norv::test::fresh_dir("cursor_log") / "cursors.txt";
  // The variable belongs to the whole process. It is set only once the panel is ready and removed
  // at the end, so that later tests write no log.
  ASSERT_EQ(setenv("NORV_CURSOR_LOG", log.c_str(), 1), 0);
  struct Case {
    const char* work;
    std::function<void()> run;
  };
  // The cases run in this order on the same panel. The page that cannot be read fails only in
  // PresentPage, and the cursor must come back after that failure too.
  const Case cases[] = {
      {"a page presented", [&] { Show("long.htm"); }},
      {"a page that cannot be read",
       [&] {
         ASSERT_EQ(directory_.ShowPage(0, 1, "..\\Help\\Content\\Fxd\\missing.htm"), S_OK);
         EXPECT_TRUE(FAILED(directory_.PresentPage().hr));
       }},
      {"a page of the history", [&] { EXPECT_EQ(directory_.GoBack(), S_OK); }},
      {"a new size", [&] { SetWindowPos(host_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER); }},
  };
  for (const Case& c : cases) {
    // The link cursor stands before the work; it is what comes back afterwards.
    ASSERT_EQ(cursors->Init(help::kCursorLink, nullptr), S_OK);
    // Removed after Init, so that anything Init logged is gone and the file holds only what the
    // work itself wrote. One set and one put are expected; a second pair nested in the first would
    // add lines and fail.
    std::filesystem::remove(log);
    c.run();
    EXPECT_EQ(norv::test::file_text(log), "set 1\nput 7\n") << c.work;
    EXPECT_EQ(GetCursor(), LoadCursorA(nullptr, IDC_HAND)) << c.work;
  }
  unsetenv("NORV_CURSOR_LOG");
}

// A layout that was not made again is recognised by its address, and one that was by its width.
// While the size is being dragged the view is in its Sizing state, and the new layout waits for
// WM_EXITSIZEMOVE.
TEST_F(HelpPanelControls, MovingRepaintsWithoutANewLayoutAndResizingLaysOutAgain) {
  Show("long.htm");
  const help::CPageLayout* before = directory_.Layout();
  SendMessageA(host_, WM_ENTERSIZEMOVE, 0, 0);
  EXPECT_TRUE(ui_.View()->Sizing());
  SendMessageA(host_, WM_MOVE, 0, (10 << 16) | 10);
  SendMessageA(host_, WM_EXITSIZEMOVE, 0, 0);
  EXPECT_FALSE(ui_.View()->Sizing());
  EXPECT_EQ(directory_.Layout(), before) << "a move keeps the layout";

  // The width is kept as a number because the layout behind the pointer may be gone once the page
  // is laid out again.
  const long width = before->DocumentWidth();
  SendMessageA(host_, WM_ENTERSIZEMOVE, 0, 0);
  SetWindowPos(host_, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_EQ(directory_.Layout()->DocumentWidth(), width) << "no layout while the size changes";
  SendMessageA(host_, WM_EXITSIZEMOVE, 0, 0);
  const RECT view = ui_.GetViewRect();
  EXPECT_EQ(directory_.Layout()->DocumentWidth(), view.right - view.left) << "laid out again at the end";
  // The new window must be wide enough to give a wider view; otherwise the check for an unchanged
  // width during the drag would show nothing.
  EXPECT_GT(view.right - view.left, width);
}

}  // namespace

namespace {

// Stands in for the page directory behind the panel: keeps what the panel asked of it.
class RecordingDirectory final : public help::HelpPanelDirectory {
 public:
  // Each request is answered with success and leaves one entry in the list, so a test sees which
  // calls the panel made and in what order.
  HRESULT LoadPage(std::string_view path) override { return Ask("load " + std::string(path)); }
  HRESULT SetLinkTarget(std::string_view target) override { return Ask("target " + std::string(target)); }
  HRESULT GoBack() override { return Ask("back"); }
  HRESULT GoForward() override { return Ask("forward"); }
  HRESULT GoHome() override { return Ask("home"); }
  // The answer is a HelpError and not an HRESULT, so what Ask returns is dropped and success is
  // given separately. PresentPage does the same.
  HelpError GoIndex() override {
    Ask("index");
    return kHelpSuccess;
  }
  // The two entries differ so that a test can see whether the Print button passed askUser as true.
  HRESULT Print(bool askUser) override { return Ask(askUser ? "print, asking" : "print"); }
  void CancelPrinting() override { Ask("cancel"); }
  // No layout and no shown page: the panel has to start and handle its buttons without either.
  const help::CPageLayout* Layout() const override { return nullptr; }
  HelpError PresentPage() override {
    Ask("present");
    return kHelpSuccess;
  }
  HRESULT Relayout() override { return Ask("relayout"); }
  void SetPrintControl(help::HelpPrintControl* control) override {
    Ask(control != nullptr ? "print control" : "no print control");
  }
  const help::HelpPageRecord* ShownPage() const override { return nullptr; }
  const std::optional<std::string>& LinkTarget() const override { return target_; }

  std::vector<std::string> asked;

 private:
  HRESULT Ask(std::string what) {
    asked.push_back(std::move(what));
    return S_OK;
  }
  std::optional<std::string> target_;
};

// The same host window, but with the panel over a directory that only records, so no help pages
// are written. The folder is made current before the panel is placed, and the window is attached
// before Init hands over the directory.
class HelpPanelOverAnyDirectory : public help::test::InHostWindow {
 protected:
  void SetUp() override {
    InHostWindow::SetUp();
    ASSERT_TRUE(SetCurrentDirectoryA(norv::test::fresh_dir("panel-only").string().c_str()));
    help::test::PlaceHelpPanel();
    ASSERT_EQ(ui_.AttachWindow(host_), S_OK);
    ASSERT_EQ(ui_.Init(&directory_, &reporter_), S_OK);
  }

  // Hides the inherited directory_ that the other fixture uses, so the tests here talk to the
  // recorder.
  RecordingDirectory directory_;
};

TEST_F(HelpPanelOverAnyDirectory, ButtonsAndPostedPagesReachTheDirectoryThePanelWasGiven) {
  // Init itself makes one request, handing over the print control. The list is then emptied so
  // that the comparison at the end holds only what the buttons and the message caused.
  EXPECT_EQ(directory_.asked, std::vector<std::string>{"print control"});
  directory_.asked.clear();

  HelpNavigationButtons& navigation = *ui_.NavigationButtons();
  for (const auto button : {HelpNavigationButtons::kBack, HelpNavigationButtons::kForward,
                            HelpNavigationButtons::kHome, HelpNavigationButtons::kIndex}) {
    EXPECT_EQ(navigation.OnClick(navigation.Button(button)), S_OK);
  }
  HelpPrintControl& print = *ui_.PrintControl();
  EXPECT_EQ(print.OnClick(print.Button(HelpPrintControl::kPrint)), S_OK);
  EXPECT_EQ(print.OnClick(print.Button(HelpPrintControl::kCancel)), S_OK);
  // The clicks call straight through, but this message is posted and waits in the queue until
  // Dispatch runs, which is why "present" comes last.
  ASSERT_TRUE(PostMessageA(host_, HSM_SHOWPAGE, 0, 0));
  Dispatch();
  EXPECT_EQ(directory_.asked,
            (std::vector<std::string>{"back", "forward", "home", "index", "print, asking", "cancel", "present"}));
}

}  // namespace
