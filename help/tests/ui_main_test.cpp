// The help server in the host's window: its procedure in front of the host's, link messages
// handled there, everything else (the picon messages among them) reaching the host, and the
// page view following the window's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "directory/dir_main.h"
#include "directory/error_reporter.h"
#include "display/anchors.h"
#include "help/help_messages.h"
#include "panel_fixture.h"
#include "norv/test_support.h"
#include "panel/ui_main.h"
#include "view/render_window.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::CAnchorList;
using help::HelpLinkKind;
using help::HtmlElement;

class HelpPanel : public help::test::InHostWindow {
 protected:
  void SetUp() override {
    InHostWindow::SetUp();
    const std::filesystem::path suite = norv::test::fresh_dir("suite");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "1wel01.htm", "<TITLE>Home</TITLE><P>Welcome<P>");
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "two.htm", "<TITLE>Two</TITLE><P>Second<P>");
    // A hundred empty lines, then a picture that links to two.htm (no text: this test loads no
    // text renderer, and pictures are placed without one).
    std::string lines = "<TITLE>Long</TITLE>";
    for (int i = 0; i < 100; ++i) lines += "<BR>";
    lines += "<A HREF=\"../Help/Content/Fxd/two.htm\"><IMG SRC=\"none.bmp\" WIDTH=\"50\" HEIGHT=\"30\"></A>";
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "long.htm", lines);
    // A picon with its caption, as help pages write them.
    norv::test::write_file(suite / "Help" / "Content" / "Fxd" / "picons.htm",
                           "<TITLE>Picons</TITLE><P>Pick one:<P><A PICON=\"Landscape.jpg\">Landscape</A><P>");
    ASSERT_TRUE(SetCurrentDirectoryA((suite / "Help").string().c_str()));
    Wire();
  }

  static HtmlElement Linked(std::int32_t link, std::string target) {
    HtmlElement element;
    element.link = link;
    element.target = std::move(target);
    return element;
  }
};

TEST_F(HelpPanel, OnlyAWindowCanBeTakenOver) {
  help::CUIMain other(nullptr);
  EXPECT_EQ(other.AttachWindow(nullptr), E_FAIL);
  EXPECT_EQ(other.Init(&directory_, &reporter_), E_FAIL);
  EXPECT_EQ(ui_.GetPanelWindow(), host_);
  EXPECT_TRUE(ui_.IsPanelUp());
}

TEST_F(HelpPanel, AnHrefClickShowsItsPageThroughThePanelWindow) {
  ASSERT_EQ(directory_.ShowPage(0, 0, ""), S_OK);
  ASSERT_EQ(directory_.PresentPage().code, 7);
  ASSERT_EQ(directory_.History().Count(), 1u);

  const HtmlElement link = Linked(help::kLinkHref, "../Help/Content/Fxd/two.htm");
  CAnchorList anchors(&directory_, host_);
  anchors.Add({0, 0, 10, 10}, HelpLinkKind::Href, &link);
  anchors.OnClick(*anchors.FindAt(5, 5), WM_LBUTTONDOWN);
  Dispatch();
  // The help server took the message; the page joined the history.
  EXPECT_EQ(help::test::HostMessages(), std::vector<std::string>{});
  EXPECT_EQ(directory_.History().Count(), 2u);
  EXPECT_EQ(directory_.History().Current()->File(), "two.htm");

  // A link to a missing page shows a message page and leaves the history alone.
  const HtmlElement missing = Linked(help::kLinkHref, "../Help/Content/Fxd/gone.htm");
  CAnchorList more(&directory_, host_);
  more.Add({0, 0, 10, 10}, HelpLinkKind::Href, &missing);
  more.OnClick(*more.FindAt(0, 0), WM_LBUTTONDOWN);
  Dispatch();
  EXPECT_EQ(directory_.History().Count(), 2u);
  ASSERT_NE(directory_.Document(), nullptr);
  EXPECT_EQ(directory_.Document()->Elements().front().text, "Non-Fatal File Error");
}

TEST_F(HelpPanel, PiconClicksReachTheHostDuringTheCall) {
  const HtmlElement picon = Linked(help::kLinkPicon, "Landscape.jpg");
  CAnchorList anchors(&directory_, host_);
  anchors.Add({0, 0, 63, 47}, HelpLinkKind::Picon, &picon);
  anchors.OnClick(*anchors.FindAt(63, 47), WM_LBUTTONDOWN);
  anchors.OnClick(*anchors.FindAt(0, 0), WM_LBUTTONDBLCLK);
  EXPECT_EQ(help::test::HostMessages(), (std::vector<std::string>{"click Landscape.jpg", "double Landscape.jpg"}));
}

TEST_F(HelpPanel, APiconOnAPageTellsTheHostItsName) {
  ASSERT_EQ(directory_.ShowPage(0, 1, "..\\Help\\Content\\Fxd\\picons.htm"), S_OK);
  ASSERT_EQ(directory_.PresentPage().code, 7);
  const help::CPageLayout* layout = directory_.Layout();
  ASSERT_NE(layout, nullptr);
  const help::CAnchorItem* picon = nullptr;
  for (const help::CLayoutLine& line : layout->Lines()) {
    if (line.Anchors() != nullptr && picon == nullptr) picon = &line.Anchors()->Items().front();
  }
  ASSERT_NE(picon, nullptr);
  ASSERT_EQ(picon->kind, HelpLinkKind::Picon);
  // Pressed and double-clicked where the page view shows the tile.
  const LPARAM at = static_cast<LPARAM>(((picon->rect.top + 5) << 16) | (picon->rect.left + 5));
  SendMessageA(ui_.GetViewWindow(), WM_LBUTTONDOWN, MK_LBUTTON, at);
  SendMessageA(ui_.GetViewWindow(), WM_LBUTTONDBLCLK, MK_LBUTTON, at);
  Dispatch();
  EXPECT_EQ(help::test::HostMessages(), (std::vector<std::string>{"click Landscape.jpg", "double Landscape.jpg"}));
}

TEST_F(HelpPanel, ThePageViewFollowsTheWindowsSize) {
  const HWND view = ui_.GetViewWindow();
  ASSERT_NE(view, nullptr);
  // The view keeps 82 and 75 pixels left and right of the client area, 50 and 35 above and
  // below; a window too small for that leaves an empty view.
  for (const SIZE size : {SIZE{640, 480}, SIZE{800, 300}, SIZE{100, 60}}) {
    SetWindowPos(host_, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
    Dispatch();
    RECT client{};
    GetClientRect(host_, &client);
    const RECT expected{82, 50, std::max<LONG>(82, client.right - 75), std::max<LONG>(50, client.bottom - 35)};
    const RECT got = ui_.GetViewRect();
    EXPECT_EQ(got.left, expected.left);
    EXPECT_EQ(got.top, expected.top);
    EXPECT_EQ(got.right, expected.right) << size.cx;
    EXPECT_EQ(got.bottom, expected.bottom) << size.cy;
    RECT placed{};
    GetClientRect(view, &placed);
    EXPECT_EQ(placed.right, expected.right - expected.left);
    EXPECT_EQ(placed.bottom, expected.bottom - expected.top);
  }
  EXPECT_EQ(ui_.GetViewRect().right, 82) << "the smallest window leaves no room";
}

TEST_F(HelpPanel, TheWheelScrollsByAViewLessALineAndClicksFollowTheScroll) {
  ASSERT_EQ(directory_.ShowPage(0, 1, "..\\Help\\Content\\Fxd\\long.htm"), S_OK);
  ASSERT_EQ(directory_.PresentPage().code, 7);
  const help::CPageLayout* layout = directory_.Layout();
  ASSERT_NE(layout, nullptr);
  const RECT view = ui_.GetViewRect();
  const long step = (view.bottom - view.top - 15) / 15;
  ASSERT_GT(step, 1);
  // The last place shows the page's last lines at the view's bottom.
  const long last = layout->LineCount() - (view.bottom - view.top) / 15;
  ASSERT_GT(last, 2 * step);
  auto wheel = [&](int delta) { SendMessageA(host_, WM_MOUSEWHEEL, static_cast<WPARAM>((delta & 0xFFFF) << 16), 0); };
  EXPECT_EQ(ui_.Scroll().lines, 0);
  wheel(-120);
  EXPECT_EQ(ui_.Scroll().lines, step);
  wheel(120);
  wheel(120);
  EXPECT_EQ(ui_.Scroll().lines, 0) << "never above the first line";
  for (int i = 0; i < 20; ++i) wheel(-120);
  EXPECT_EQ(ui_.Scroll().lines, last) << "never past the page's end";

  // The picture link, where the view shows it at the page's end.
  const auto first = std::next(layout->Lines().begin(), last);
  const help::CAnchorItem* anchor = nullptr;
  for (const help::CLayoutLine& line : layout->Lines()) {
    if (line.Anchors() != nullptr && anchor == nullptr) anchor = &line.Anchors()->Items().front();
  }
  ASSERT_NE(anchor, nullptr);
  const long x = anchor->rect.left + 2;
  const long y = anchor->rect.top + 2 - first->Position().y;
  ASSERT_GT(y, 0);
  ASSERT_LT(y, view.bottom - view.top);
  SendMessageA(ui_.GetViewWindow(), WM_LBUTTONDOWN, 0, static_cast<LPARAM>((y << 16) | x));
  Dispatch();
  EXPECT_EQ(directory_.History().Count(), 2u);
  EXPECT_EQ(directory_.History().Current()->File(), "two.htm");
  EXPECT_EQ(ui_.Scroll().lines, 0) << "a new page starts at its top";
}

TEST_F(HelpPanel, TheHostsWindowClosingEndsTheTakeOver) {
  const HWND view = ui_.GetViewWindow();
  DestroyWindow(host_);
  host_ = nullptr;
  EXPECT_FALSE(IsWindow(view));
  EXPECT_EQ(ui_.GetPanelWindow(), nullptr);
  EXPECT_FALSE(ui_.IsPanelUp());
}

}  // namespace
