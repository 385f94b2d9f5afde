// Anchors of a laid-out page: which one a point hits, and what a click on each kind tells the
// panel window.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "directory/dir_main.h"
#include "display/anchors.h"
#include "host_window.h"
#include "help/help_messages.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::AnchorRect;
using help::CAnchorList;
using help::HelpLinkKind;
using help::HtmlElement;

// Each test gets a panel window of its own. Link clicks are read back from that window's message
// queue, picon clicks through HostMessages.
class HelpAnchors : public ::testing::Test {
 protected:
  void SetUp() override {
    panel_ = help::test::MakeHostWindow();
    ASSERT_NE(panel_, nullptr);
  }
  void TearDown() override { DestroyWindow(panel_); }

  // The posted link messages waiting for the panel, in order.
  std::vector<UINT> Posted() {
    // Only numbers from HSM_SHOWPAGE to HSM_OPENVIEWER are fetched, and they are removed, so a
    // second call sees just what was posted since.
    std::vector<UINT> messages;
    MSG message{};
    while (PeekMessageA(&message, panel_, HSM_SHOWPAGE, HSM_OPENVIEWER, PM_REMOVE)) messages.push_back(message.message);
    return messages;
  }

  // Anchors point at their element instead of copying it, so the tests keep the result in a local
  // that outlives the clicks.
  static HtmlElement Linked(std::int32_t link, std::string target) {
    HtmlElement element;
    element.link = link;
    element.target = std::move(target);
    return element;
  }

  HWND panel_ = nullptr;
};

TEST_F(HelpAnchors, EdgesHitAndTheFirstAddedWins) {
  const HtmlElement first = Linked(help::kLinkHref, "a.htm");
  const HtmlElement second = Linked(help::kLinkHref, "b.htm");
  CAnchorList anchors(nullptr, panel_);
  anchors.Add({10, 10, 20, 20}, HelpLinkKind::Href, &first);
  anchors.Add({15, 15, 30, 30}, HelpLinkKind::Href, &second);
  struct Case {
    long x, y;
    const HtmlElement* hit;
  };
  // The rectangles overlap from 15 to 20. Right and bottom edges count as inside, so 20,20 hits
  // the first and 30,30 the second. At 17,17 both match and the one added first is answered, while
  // 25,14 lies right of the first and one pixel above the second.
  const Case cases[] = {{10, 10, &first}, {20, 20, &first}, {17, 17, &first}, {21, 21, &second},
                        {30, 30, &second}, {31, 30, nullptr}, {9, 15, nullptr}, {25, 14, nullptr}};
  for (const Case& c : cases) {
    const help::CAnchorItem* anchor = anchors.FindAt(c.x, c.y);
    // Elements are compared by address, with a miss as null.
    EXPECT_EQ(anchor != nullptr ? anchor->element : nullptr, c.hit) << c.x << "," << c.y;
  }
}

TEST_F(HelpAnchors, LinksPostTheirMessagesAndPiconsSendTheirNames) {
  help::CDirMain directory;
  CAnchorList anchors(&directory, panel_);
  const HtmlElement page = Linked(help::kLinkHref, "Help/Next.htm");
  const HtmlElement viewer = Linked(help::kLinkView, "photo.bmp");
  const HtmlElement program = Linked(help::kLinkProgram, "Calc.exe");
  const HtmlElement picon = Linked(help::kLinkPicon, "camera");
  const HtmlElement longTarget = Linked(help::kLinkHref, std::string(300, 'x') + ".htm");
  const HtmlElement longPicon = Linked(help::kLinkPicon, std::string(300, 'p'));

  // A double click on an HREF loads the page twice: the press and the double click each post.
  anchors.OnClick({{}, HelpLinkKind::Href, &page}, WM_LBUTTONDOWN);
  anchors.OnClick({{}, HelpLinkKind::Href, &page}, WM_LBUTTONDBLCLK);
  // The target's forward slash has become a backslash in the pending path.
  EXPECT_EQ(directory.PendingPath(), "Help\\Next.htm");
  anchors.OnClick({{}, HelpLinkKind::View, &viewer}, WM_LBUTTONDOWN);
  // Checked before the next click, because the program link puts its own target in the same place.
  EXPECT_EQ(directory.LinkTarget(), "photo.bmp");
  anchors.OnClick({{}, HelpLinkKind::Program, &program}, WM_LBUTTONDOWN);
  EXPECT_EQ(directory.LinkTarget(), "Calc.exe");
  // Reading the queue here also empties it, which lets the later check show that refused links
  // post nothing.
  EXPECT_EQ(Posted(), (std::vector<UINT>{HSM_SHOWPAGE, HSM_SHOWPAGE, HSM_OPENVIEWER, HSM_RUNPROGRAM}));

  anchors.OnClick({{}, HelpLinkKind::Picon, &picon}, WM_LBUTTONDOWN);
  anchors.OnClick({{}, HelpLinkKind::Picon, &picon}, WM_LBUTTONDBLCLK);
  // The right button sends nothing: only the two left clicks appear in the list below.
  anchors.OnClick({{}, HelpLinkKind::Picon, &picon}, WM_RBUTTONDOWN);
  EXPECT_EQ(help::test::HostMessages(), (std::vector<std::string>{"click camera", "double camera"}));

  // Targets longer than the link buffer are refused, not cut: nothing happens.
  anchors.OnClick({{}, HelpLinkKind::Href, &longTarget}, WM_LBUTTONDOWN);
  anchors.OnClick({{}, HelpLinkKind::Picon, &longPicon}, WM_LBUTTONDOWN);
  // Still the path of the earlier click, so the refused target did not replace it even in part.
  EXPECT_EQ(directory.PendingPath(), "Help\\Next.htm");
  EXPECT_TRUE(Posted().empty());
  // The record still holds the two earlier picon messages, and the overlong name added none.
  EXPECT_EQ(help::test::HostMessages().size(), 2u);
}

TEST_F(HelpAnchors, WithoutADirectoryLinksDoNothing) {
  CAnchorList anchors(nullptr, panel_);
  const HtmlElement page = Linked(help::kLinkHref, "a.htm");
  // With no directory to take the target, even a valid HREF posts nothing.
  anchors.OnClick({{}, HelpLinkKind::Href, &page}, WM_LBUTTONDOWN);
  anchors.OnClick({{}, HelpLinkKind::None, &page}, WM_LBUTTONDOWN);
  EXPECT_TRUE(Posted().empty());
  // Named anchors map to None, the kind whose click has just posted nothing.
  EXPECT_EQ(help::AnchorKindFor(help::kLinkNamed), HelpLinkKind::None);
  EXPECT_EQ(help::AnchorKindFor(help::kLinkProgram), HelpLinkKind::Program);
}

}  // namespace
