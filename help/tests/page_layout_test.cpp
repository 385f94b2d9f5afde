// The screen layout of help pages: word wrap and widening, breaks that leave space-only lines,
// rules, pictures with text flowing on their right, CLEAR past them, margins, titles, and
// drawing and hit-testing at a scroll position.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "directory/dir_main.h"
#include "display/link_host.h"
#include "help/help_messages.h"
#include "host_window.h"
#include "layout/page_layout.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "text_renderers.h"
#include "win/module.h"
#include "win/user.h"
#include "win/user_constants.h"

namespace {

using help::CLayoutLine;
using help::CPageLayout;
using help::HelpLinkKind;

// Parses small pages from strings, lays them out with real text renderers and checks the lines,
// runs, picture frames and links that come out. LayOut carries the data through page stream,
// parser and layout, and keeps the last parser and layout in the fixture, so a second call
// replaces what the first one returned. Words and ShownLines reduce a layout to plain text for
// comparison, while other tests read positions directly. The last tests add a host window and a
// link host, to see which requests and messages a click on a link produces.
class HelpPageLayout : public help::test::WithTextRenderers {
 protected:
  // The layout's renderers go before COM does, so the UI library unloads with it.
  void TearDown() override {
    layout_.reset();
    WithTextRenderers::TearDown();
  }

  // Lays `page` out in a view of `width` x `height`.
  CPageLayout& LayOut(const std::string& page, long width = 400, long height = 300, HWND panel = nullptr,
                      help::HelpLinkHost* directory = nullptr) {
    help::CPageStream stream;
    const std::vector<std::uint8_t> bytes(page.begin(), page.end());
    EXPECT_EQ(stream.Assign(bytes), S_OK);
    parser_ = std::make_unique<help::CHtmlParser>();
    parser_->Parse(&stream);
    layout_ = std::make_unique<CPageLayout>(directory, panel);
    EXPECT_EQ(layout_->Init(renderers_.get()), S_OK);
    // The view's size has to be known before Layout runs, since it decides where lines break and
    // whether the page is wider than the view.
    layout_->Reset(width, height);
    EXPECT_EQ(layout_->Layout(parser_->Elements()), S_OK);
    // The reference is good until the next LayOut call, which destroys this layout. A test that
    // compares two pages must take what it needs from the first one before it lays out the second.
    return *layout_;
  }

  // Each line as "y x: run|run" (runs' texts), with "[slice]" for a line with a picture slice.
  static std::vector<std::string> Lines(const CPageLayout& layout) {
    std::vector<std::string> lines;
    for (const CLayoutLine& line : layout.Lines()) {
      std::string text = std::to_string(line.Position().y) + ":";
      if (line.Slice() != nullptr) text += " [slice]";
      for (const help::CTextRunItem& run : line.Runs()) {
        text += " " + std::to_string(run.Rect().left) + "'" + run.Text() + "'";
      }
      lines.push_back(text);
    }
    return lines;
  }

  // Splits the runs' texts at white space, so the place of line breaks and runs of a single space
  // leave no trace in the result. A word divided between two runs would count as two words, which
  // makes a comparison with the source text notice it.
  static std::vector<std::string> Words(const CPageLayout& layout) {
    std::vector<std::string> words;
    for (const CLayoutLine& line : layout.Lines()) {
      for (const help::CTextRunItem& run : line.Runs()) {
        std::istringstream stream(run.Text());
        for (std::string word; stream >> word;) words.push_back(word);
      }
    }
    return words;
  }

  std::unique_ptr<help::CHtmlParser> parser_;
  std::unique_ptr<CPageLayout> layout_;
};

TEST_F(HelpPageLayout, ParagraphsWrapInsideTheViewAndKeepTheirWords) {
  std::string paragraph;
  for (int i = 0; i < 80; ++i) {
    if (i > 0) paragraph += ' ';
    paragraph += "word" + std::to_string(i);
  }
  const CPageLayout& layout = LayOut("<P>" + paragraph + "<P>");
  std::vector<std::string> expected;
  std::istringstream stream(paragraph);
  for (std::string word; stream >> word;) expected.push_back(word);
  // Equal lists mean that wrapping has neither lost, repeated, reordered nor divided a word.
  EXPECT_EQ(Words(layout), expected);
  int textLines = 0;
  for (const CLayoutLine& line : layout.Lines()) {
    for (const help::CTextRunItem& run : line.Runs()) {
      // The inset is 6 pixels on either side, so in a view of 400 the text has to stay between 6
      // and 394.
      EXPECT_LE(run.Rect().right, 400 - 6) << run.Text();
      EXPECT_GE(run.Rect().left, 6);
      // Counts runs, not lines; a line without a run adds nothing.
      ++textLines;
    }
  }
  EXPECT_GT(textLines, 5);
  EXPECT_EQ(layout.DocumentWidth(), 400);
  EXPECT_FALSE(layout.HorizontalBarShown());
}

// Paragraphs of the long reference page's kind: words drawn from a fixed sequence, some bold
// and some links, so that lines of every length and style meet the right margin.
std::string ReferenceParagraphs(int paragraphs) {
  static const char* const kWords[] = {"picture", "show", "sound", "effect", "fade", "colour", "item", "storyboard",
                                       "bin", "folder", "screen", "window", "panel", "button", "time", "music",
                                       "narration", "package", "player", "display", "frame", "slide", "title",
                                       "page", "link", "help", "index", "record", "choose", "drag", "drop",
                                       "select", "play", "stop", "save", "open", "close", "move", "size", "scroll"};
  constexpr long kCount = sizeof kWords / sizeof kWords[0];
  // A fixed start gives the same page on each run of the test, so a failure can be repeated. The
  // first step is 12345 * 75 + 74 = 925949, which leaves 8431 modulo 65537; 8431 modulo the 40
  // words is 31, so the page begins with "select".
  long seed = 12345;
  std::string page;
  for (int paragraph = 0; paragraph < paragraphs; ++paragraph) {
    page += "<P>";
    for (int w = 0; w < 40; ++w) {
      seed = (seed * 75 + 74) % 65537;
      const std::string word = kWords[seed % kCount];
      if (w > 0) page += ' ';
      // Of the words 0 to 39 in a paragraph, 5, 18 and 31 are bold and 9 and 26 are links; the two
      // series do not meet in this range. The blank is added before the tag, so it belongs to the
      // text in front of the styled word.
      page += w % 13 == 5 ? "<B>" + word + "</B>" : w % 17 == 9 ? "<A HREF=\"x.htm\">" + word + "</A>" : word;
    }
    page += ".</P>";
  }
  return page;
}

TEST_F(HelpPageLayout, EveryRunIsDrawnAsWideAsItWasMeasuredAndInsideTheMargin) {
  // A second renderer from the same class object measures each run afresh, independent of the
  // sizes the layout has stored.
  ctlkit::ComRef<INorvTextRenderer> ruler;
  ASSERT_EQ(renderers_->CreateInstance(nullptr, IID_INorvTextRenderer, ruler.put_void()), S_OK);
  const std::string page = ReferenceParagraphs(60);
  // Several widths make the same text break at different words, so other runs come to stand at the
  // right margin.
  for (const long width : {300L, 400L, 483L}) {
    const CPageLayout& layout = LayOut(page, width, 300);
    long runs = 0, misplaced = 0;
    for (const CLayoutLine& line : layout.Lines()) {
      for (const help::CTextRunItem& run : line.Runs()) {
        // What the run draws: its renderer's picture of its text in its style.
        ruler->SetFont("Arial", CPageLayout::kFontSize, run.Style());
        ruler->SetText(run.Text().c_str());
        SIZE drawn{};
        ASSERT_EQ(ruler->GetSize(&drawn), S_OK);
        ++runs;
        // Two faults count here: a stored width that differs from the drawn one, and a drawn right
        // edge beyond the view's width less the inset. The second uses the drawn width, so a run
        // measured too narrow cannot hide behind its own rectangle.
        if (run.Size().cx != drawn.cx || run.Rect().left + drawn.cx > width - CPageLayout::kInset) {
          // The count goes up for every misplaced run, but only the first three at each width are
          // described, which keeps a broad failure readable.
          if (++misplaced <= 3) {
            ADD_FAILURE() << "view " << width << ": '" << run.Text() << "' at " << run.Rect().left << " measured "
                          << run.Size().cx << " drawn " << drawn.cx;
          }
        }
      }
    }
    // Keeps the test from passing on a nearly empty layout. The five styled words in each of 60
    // paragraphs already make 300 runs, and the plain text between them adds more.
    EXPECT_GT(runs, 300) << width;
    EXPECT_EQ(misplaced, 0) << "view " << width << ": runs drawn wider than measured or past the margin";
    EXPECT_EQ(layout.DocumentWidth(), width) << "no word is too wide for the view";
  }
}

// The words of each line with text as the view shows them: a blank where two runs stand at
// least a narrow space apart; lines joined by "|", lines of a break's space left out.
std::vector<std::string> ShownLines(const CPageLayout& layout) {
  constexpr long kNarrowestSpace = 3;
  std::vector<std::string> shown;
  for (const CLayoutLine& line : layout.Lines()) {
    std::string text;
    long end = 0;
    for (const help::CTextRunItem& run : line.Runs()) {
      // The space run is skipped without moving the end, so the room it takes still counts as
      // distance to the next run and shows up there as a blank.
      if (run.Text() == " ") continue;
      // The first run of a line gets no blank in front, however far the left margin has moved it;
      // without the check for empty text the inset of 6 would count as a space.
      if (!text.empty() && run.Rect().left - end >= kNarrowestSpace) text += ' ';
      text += run.Text();
      end = run.Rect().right;
    }
    if (!text.empty()) shown.push_back(text);
  }
  return shown;
}

TEST_F(HelpPageLayout, WordsOfTwoRunsNeverTouchAndAHeadingEndsItsLine) {
  struct Case {
    const char* page;
    std::vector<std::string> lines;
  };
  // The blank may stand before, between or inside the tags and has to show exactly once in each
  // place. Where the source has none, as in "nogaphere", the runs must stay joined. The heading
  // cases expect a new line whether plain text, a paragraph or a break comes next.
  const Case cases[] = {
      {"<P>This is <B>bold</B> text<P>", {"This is bold text"}},
      {"<P>Click <A HREF=\"x.htm\">here</A> now<P>", {"Click here now"}},
      {"<P><B>one</B> <I>two</I><P>", {"one two"}},
      {"<P>a <B>b </B>c<P>", {"a b c"}},
      {"<P>no<B>gap</B>here<P>", {"nogaphere"}},
      {"<H1>Welcome</H1>This is the help<P>", {"Welcome", "This is the help"}},
      {"<H2>Topics</H2><P>First topic<P>", {"Topics", "First topic"}},
      {"<H1>Welcome</H1><BR><P>After a break<P>", {"Welcome", "After a break"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ShownLines(LayOut(c.page)), c.lines) << c.page;
  // A heading's end leaves no blank line: the paragraph's line follows the heading's.
  const CPageLayout& layout = LayOut("<H1>Welcome</H1>This<P>");
  std::vector<long> ys;
  for (const CLayoutLine& line : layout.Lines()) {
    // A line holding only a break's space has a run too and would be collected here, so the count
    // of two below also proves that no such line was left.
    if (!line.Runs().empty()) ys.push_back(line.Position().y);
  }
  ASSERT_EQ(ys.size(), 2u);
  EXPECT_LE(ys[1] - ys[0], 20) << "one line below";
}

TEST_F(HelpPageLayout, AWordWiderThanTheViewWidensThePage) {
  const std::string word(120, 'W');
  // The words around the wide one show that it neither takes its neighbours onto its line nor
  // swallows them.
  const CPageLayout& layout = LayOut("<P>short " + word + " after<P>", 200, 100);
  EXPECT_GT(layout.DocumentWidth(), 200);
  EXPECT_TRUE(layout.HorizontalBarShown());
  bool whole = false;
  for (const CLayoutLine& line : layout.Lines()) {
    // The run must equal the word exactly, so a word cut into pieces or joined with a neighbour
    // does not pass.
    for (const help::CTextRunItem& run : line.Runs()) whole = whole || run.Text() == word;
  }
  EXPECT_TRUE(whole) << "the wide word is placed whole on a line of its own";
  EXPECT_EQ(Words(layout), (std::vector<std::string>{"short", word, "after"}));
}

TEST_F(HelpPageLayout, AnImageWiderThanTheViewWidensThePageFromTheStart) {
  const CPageLayout& layout = LayOut("<P>before<P><IMG SRC=\"none.bmp\" WIDTH=\"500\" HEIGHT=\"30\">", 400, 300);
  // The image's 500 pixels and the inset of 6 on both sides make 512.
  EXPECT_EQ(layout.DocumentWidth(), 512);
  EXPECT_TRUE(layout.HorizontalBarShown());
}

TEST_F(HelpPageLayout, TextFlowsRightOfAnImageAndReturnsBelowIt) {
  // A 100 x 40 image: three picture lines (15, 30, 45 below its line). The text goes on on the
  // image's own line, then beside the picture lines, then at the left margin again.
  const CPageLayout& layout =
      LayOut("<P>top<P><IMG SRC=\"x.bmp\" WIDTH=\"100\" HEIGHT=\"40\">aa bb cc dd ee ff gg hh ii jj kk ll mm nn oo"
             " pp qq rr ss tt uu vv ww xx yy zz"
             " AA BB CC DD EE FF GG HH II JJ KK LL MM NN OO PP QQ RR SS TT<P>", 220, 300);
  ASSERT_EQ(layout.Pictures().size(), 1u);
  const RECT frame = layout.Pictures().front().frame.frame;
  EXPECT_EQ(frame.left, 6);
  EXPECT_EQ(frame.right, 106);
  EXPECT_EQ(frame.bottom - frame.top, 40);
  int beside = 0, below = 0;
  for (const CLayoutLine& line : layout.Lines()) {
    // Leaves out lines without text and the image's own line, whose position is the frame's top,
    // so that the counts cover the text that follows.
    if (line.Runs().empty() || line.Position().y == frame.top) continue;
    const long x = line.Runs().front().Rect().left;
    // Picture lines are 15 pixels high, so an image of 40 needs three of them and the last one
    // ends at 45, 5 pixels below the frame. Text up to that position still starts at the image's
    // right edge, 6 + 100 = 106; the next line returns to 6.
    if (line.Position().y <= frame.top + 45) {
      EXPECT_EQ(x, 106) << line.Position().y;
      EXPECT_GT(line.Position().y, frame.top) << "text starts on the line after the image's";
      ++beside;
    } else {
      EXPECT_EQ(x, 6) << line.Position().y;
      ++below;
    }
  }
  EXPECT_EQ(beside, 3);
  EXPECT_GT(below, 0);
}

TEST_F(HelpPageLayout, ClearAllMovesPastAnImageAndDoesNothingWithoutOne) {
  const CPageLayout& withImage = LayOut("<P>a<IMG SRC=\"x.bmp\" WIDTH=\"50\" HEIGHT=\"40\"><BR CLEAR=\"ALL\"><P>after", 300);
  // Copied by value, as the layout it comes from is replaced further down.
  const RECT frame = withImage.Pictures().front().frame.frame;
  for (const CLayoutLine& line : withImage.Lines()) {
    for (const help::CTextRunItem& run : line.Runs()) {
      if (run.Text() == "after") {
        EXPECT_GE(line.Position().y, frame.bottom);
        EXPECT_EQ(run.Rect().left, 6);
      }
    }
  }
  // Kept as a number, because the next LayOut call destroys the layout it was counted in. Equal
  // counts show that the clearing break adds no line when there is no picture to pass.
  const long plain = LayOut("<P>a<P>after").LineCount();
  EXPECT_EQ(LayOut("<P>a<BR CLEAR=\"ALL\"><P>after").LineCount(), plain);
}

TEST_F(HelpPageLayout, ARuleIsAFourPixelFrameFollowedByTwoSpaceLines) {
  const CPageLayout& layout = LayOut("<P>above<HR><P>below", 300);
  ASSERT_EQ(layout.Pictures().size(), 1u);
  // A rule is kept among the pictures, with a frame that runs from inset to inset: 6 to 300 - 6 =
  // 294.
  const RECT rule = layout.Pictures().front().frame.frame;
  EXPECT_EQ(rule.bottom - rule.top, 4);
  EXPECT_EQ(rule.left, 6);
  EXPECT_EQ(rule.right, 294);
  int spaceLines = 0;
  for (const CLayoutLine& line : layout.Lines()) {
    if (line.Runs().size() == 1 && line.Runs().front().Text() == " ") ++spaceLines;
  }
  // At least two, since the paragraph breaks around the rule may leave space lines of their own.
  EXPECT_GE(spaceLines, 2);
}

TEST_F(HelpPageLayout, ASecondTitleReplacesTheFirst) {
  EXPECT_EQ(LayOut("<TITLE>One</TITLE><P>x<TITLE>Two</TITLE>").Title(), "Two");
}

TEST_F(HelpPageLayout, AFieldShowsTheLibrarysBuildLabel) {
  const HMODULE library = LoadLibraryA((norv::test::bin_dir() / "help.so").string().c_str());
  ASSERT_NE(library, nullptr);
  help::CPageStream stream;
  const std::string page = "<P>Help build: <FIELD></P>";
  ASSERT_EQ(stream.Assign(std::vector<std::uint8_t>(page.begin(), page.end())), S_OK);
  help::CHtmlParser parser;
  parser.Parse(&stream);
  std::vector<std::string> texts;
  {
    // The inner block ends the layout before the library it was given is freed; the texts are
    // copied out and outlive both.
    CPageLayout layout(nullptr, nullptr, library);
    ASSERT_EQ(layout.Init(renderers_.get()), S_OK);
    layout.Reset(400, 300);
    ASSERT_EQ(layout.Layout(parser.Elements()), S_OK);
    for (const CLayoutLine& line : layout.Lines()) {
      for (const help::CTextRunItem& run : line.Runs()) texts.push_back(run.Text());
    }
  }
  FreeLibrary(library);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Build 1.0 (Norv)"), texts.end());
  // A module without a version block (this test) gives the field nothing to show.
  EXPECT_EQ(Words(LayOut(page)), (std::vector<std::string>{"Help", "build:"}));
}

TEST_F(HelpPageLayout, AMarginMovesTheLeftEdgeOfTheTextAfterIt) {
  // The margin's 40 is added to the inset of 6, so the later text starts at 46, while the text
  // already placed stays at 6.
  const CPageLayout& layout = LayOut("<P>left<MARGIN TEXT=\"40\"><P>indented", 300);
  for (const CLayoutLine& line : layout.Lines()) {
    for (const help::CTextRunItem& run : line.Runs()) {
      if (run.Text() == "left") {
        EXPECT_EQ(run.Rect().left, 6);
      }
      if (run.Text() == "indented") {
        EXPECT_EQ(run.Rect().left, 46);
      }
    }
  }
}

TEST_F(HelpPageLayout, DrawsTheVisibleLinesAndFindsLinksAtTheScrollPosition) {
  HWND host = help::test::MakeHostWindow();
  ASSERT_NE(host, nullptr);
  help::CDirMain directory;
  std::string page = "<BODY BGCOLOR=\"#FFFFFF\" TEXT=\"#000000\">";
  for (int i = 0; i < 10; ++i) page += "<P>line " + std::to_string(i) + "</P>";
  page += "<P><A HREF=\"next.htm\">the link</A>";
  const CPageLayout& layout = LayOut(page, 300, 100, host, &directory);
  EXPECT_EQ(layout.BackgroundColour(), 0xFFFFFFu);
  // Eleven paragraphs of about 15 pixels each do not fit into a height of 100.
  EXPECT_TRUE(layout.VerticalBarShown());

  // The link's run, in page coordinates.
  RECT link{};
  long linkLine = 0, index = 0;
  for (const CLayoutLine& line : layout.Lines()) {
    for (const help::CTextRunItem& run : line.Runs()) {
      if (run.Text() == "the link") {
        link = run.Rect();
        linkLine = index;
      }
    }
    // Every line counts, also one without runs, because the vertical scroll position is an index
    // into the layout's lines and not a pixel offset.
    ++index;
  }
  // Stops here when the link's run was not found, since the rectangle is then still empty and the
  // probes below would mean nothing.
  ASSERT_GT(link.right, link.left);
  // Scrolled so that the link's line is the first one shown: its anchor is at the view's top.
  const help::HelpScroll scroll{0, linkLine};
  EXPECT_EQ(layout.HitTest({link.left + 2, 2}, false, WM_MOUSEMOVE, scroll), HelpLinkKind::Href);
  EXPECT_EQ(layout.HitTest({link.right + 5, 2}, false, WM_MOUSEMOVE, scroll), HelpLinkKind::None);
  // The same point without scrolling lies on the first line of the page, which has no link. This
  // shows that the scroll position takes part in the search.
  EXPECT_EQ(layout.HitTest({link.left + 2, 2}, false, WM_MOUSEMOVE, {}), HelpLinkKind::None);
  EXPECT_EQ(layout.HitTest({link.left + 2, 2}, true, WM_LBUTTONDOWN, scroll), HelpLinkKind::Href);
  MSG message{};
  // The click posts its message to the panel's window instead of acting at once. Filtering for
  // this one number takes it from the queue whatever else is waiting there.
  EXPECT_TRUE(PeekMessageA(&message, host, HSM_SHOWPAGE, HSM_SHOWPAGE, PM_REMOVE));
  ASSERT_TRUE(directory.PendingPath().has_value());
  // The directory has turned the link's bare name into a path in the content folder.
  EXPECT_EQ(*directory.PendingPath(), "..\\Help\\Content\\next.htm");

  // Drawn at that scroll position, the link's text lies at the top of the view.
  Dib view(300, 100);
  view.Clear(0xFFFFFF);
  layout.Draw(view, RECT{0, 0, 300, 100}, scroll);
  bool inked = false;
  // Looks only at the first 15 rows, one line's height, and at the link's own columns, so ink from
  // another line or place does not count.
  for (int y = 0; y < 15; ++y) {
    for (int x = link.left; x < link.right; ++x) inked = inked || (view.GetPixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  }
  EXPECT_TRUE(inked);
  DestroyWindow(host);
}

// Stands in for the page directory: keeps what each link click asked of it.
class RecordingLinkHost final : public help::HelpLinkHost {
 public:
  HRESULT LoadPage(std::string_view path) override {
    asked.push_back("load " + std::string(path));
    return S_OK;
  }
  HRESULT SetLinkTarget(std::string_view target) override {
    asked.push_back("target " + std::string(target));
    return S_OK;
  }
  // The calls in order, each as its verb and its argument. The text is copied into a string, since
  // the view passed in does not own its characters.
  std::vector<std::string> asked;
};

TEST_F(HelpPageLayout, AClickOnEachLinkOfALaidOutPageReachesTheLinkHost) {
  HWND host = help::test::MakeHostWindow();
  ASSERT_NE(host, nullptr);
  RecordingLinkHost directory;
  const CPageLayout& layout = LayOut(
      "<BODY><P><A HREF=\"next.htm\">page</A><P><A VIEW=\"photo.bmp\">view</A><P><A PROG=\"calc.exe\">program</A>", 400,
      300, host, &directory);

  struct Case {
    const char* run;
    HelpLinkKind kind;
    const char* asked;
    UINT posted;
  };
  // A page link asks the host to load its page, while view and program links only hand over their
  // target. The posted message then tells the window which kind of link was followed.
  const Case cases[] = {{"page", HelpLinkKind::Href, "load next.htm", HSM_SHOWPAGE},
                        {"view", HelpLinkKind::View, "target photo.bmp", HSM_OPENVIEWER},
                        {"program", HelpLinkKind::Program, "target calc.exe", HSM_RUNPROGRAM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.run);
    RECT rect{};
    for (const CLayoutLine& line : layout.Lines()) {
      for (const help::CTextRunItem& run : line.Runs()) {
        if (run.Text() == c.run) rect = run.Rect();
      }
    }
    ASSERT_GT(rect.right, rect.left);
    // Emptied for each case, so that the comparison after the click proves exactly one request and
    // none left from the link before.
    directory.asked.clear();
    // Hovering asks nothing of the directory; only the click does, once.
    EXPECT_EQ(layout.HitTest({rect.left + 2, rect.top + 2}, false, WM_MOUSEMOVE, {}), c.kind);
    EXPECT_TRUE(directory.asked.empty());
    EXPECT_EQ(layout.HitTest({rect.left + 2, rect.top + 2}, true, WM_LBUTTONDOWN, {}), c.kind);
    EXPECT_EQ(directory.asked, std::vector<std::string>{c.asked});
    MSG message{};
    // Removes the message as well as finding it, so it cannot be taken for the result of a later
    // case.
    EXPECT_TRUE(PeekMessageA(&message, host, c.posted, c.posted, PM_REMOVE));
  }
  DestroyWindow(host);
}

}  // namespace
