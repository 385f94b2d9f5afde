// Printing a help page: the printer's scale, the print layout cut into pages by y, the header,
// and the job on the layer's PDF printer with its dialog cancelled, its job refused, a page
// failing and Cancel pressed while it runs.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "directory/dir_main.h"
#include "directory/messages.h"
#include "norv/test_support.h"
#include "page/html_parser.h"
#include "page/page_stream.h"
#include "panel_fixture.h"
#include "panel/ui_main.h"
#include "print/help_printer.h"
#include "print/print_layout.h"
#include "win/errors.h"
#include "win/file.h"
#include "win/gdi.h"
#include "win/gdi_print.h"
#include "win/user.h"

namespace {

using help::CHelpPrinter;
using help::CPrintLayout;
using help::HelpPrintControl;

// Whichever resolution is larger is divided by the other, so the scale does not fall below 1: 600
// over 96 gives 6.25, and a 72 printer with a 96 screen gives 96 / 72, about 1.33, and not 0.75.
TEST(HelpPrinterScale, TheLargerResolutionOverTheSmaller) {
  struct Case {
    int screen, printer;
    float scale;
  };
  const Case cases[] = {{96, 600, 6.25f}, {96, 72, 96.0f / 72.0f}, {96, 300, 3.125f}, {96, 96, 1.0f}, {120, 96, 1.25f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(CHelpPrinter::ScaleFor(c.screen, c.printer), c.scale) << c.printer;
}

// Pages as a test wants them: each printed page recorded, page `failAt` failing and `during`
// run while page 0 prints.
class RecordingPages final : public help::HelpPrintPages {
 public:
  explicit RecordingPages(long count) : count_(count) {}
  long GetPageCount() const override { return count_; }
  // The page is recorded before anything can go wrong, so a failing page is in the list too.
  // `during` runs ahead of the failure check and only if it was set.
  HRESULT PrintPage(HDC dc, long page) override {
    printed.push_back(page);
    if (page == 0 && during) during();
    if (page == failAt) return E_FAIL;
    TextOutA(dc, 100, 100, "page", 4);
    return S_OK;
  }
  std::vector<long> printed;
  // Page numbers start at 0, so -1 matches none and no page fails unless a test asks for it.
  long failAt = -1;
  std::function<void()> during;

 private:
  long count_;
};

// The home page is on the screen before each test, and NORV_PRINTER then decides how the print
// dialog and the job turn out. Afterwards the tests look at four things: the page or message
// shown, which of Print and Cancel is visible, the printer's own state, and the PDF on disk.
class HelpPrinting : public help::test::InHostWindow {
 protected:
  void SetUp() override {
    InHostWindow::SetUp();
    folder_ = norv::test::fresh_dir("suite");
    const std::filesystem::path pages = folder_ / "Help" / "Content" / "Fxd";
    norv::test::write_file(pages / "1wel01.htm", "<TITLE>Home</TITLE><P>Welcome to the help</P>");
    ASSERT_TRUE(SetCurrentDirectoryA((folder_ / "Help").string().c_str()));
    Wire();
    ASSERT_EQ(directory_.ShowPage(0, 0, ""), S_OK);
    ASSERT_EQ(directory_.PresentPage().category, kHelpSuccess.category);
    // This is only a name. The file appears when a job completes, so its absence means that
    // nothing was printed or that the job was abandoned.
    pdf_ = folder_ / "out.pdf";
  }
  // The variable belongs to the process and would otherwise choose the printer for the tests that
  // follow.
  void TearDown() override {
    unsetenv("NORV_PRINTER");
    InHostWindow::TearDown();
  }

  void PrintTo(const std::string& choice) { setenv("NORV_PRINTER", choice.c_str(), 1); }
  // Reads the first element of the directory's current document, which is the title both for a
  // help page and for a message page. A missing document, an empty one or an element without text
  // all give an empty string.
  std::string Shown() const {
    const auto* document = directory_.Document();
    return document != nullptr && !document->Elements().empty() ? document->Elements().front().text.value_or("") : "";
  }
  bool Hidden(std::size_t button) const {
    return (ui_.PrintControl()->Button(button)->GetState() & ctlkit::kStateHidden) != 0;
  }
  // Asks pdfinfo for the count; -1 means that it could not read the file or printed no such line,
  // so it cannot be mistaken for a number of pages. "Pages:" is 6 characters long, and stol skips
  // the blanks after it: "Pages:   3" gives 3.
  long PdfPages() const {
    std::string output;
    if (norv::test::run_tool({"pdfinfo", pdf_.string()}, &output) != 0) return -1;
    const std::size_t at = output.find("Pages:");
    return at == std::string::npos ? -1 : std::stol(output.substr(at + 6));
  }

  std::filesystem::path folder_;
  std::filesystem::path pdf_;
};

// The result alone would not tell a cancelled dialog from other failures, so the title of the
// message is compared as well. The buttons must stand as they did before the request.
TEST_F(HelpPrinting, ACancelledDialogShowsMessageFiveAndKeepsPrint) {
  PrintTo("cancel");
  EXPECT_EQ(directory_.Print(true), E_FAIL);
  EXPECT_EQ(Shown(), help::MessageFor(help::kMessageDialogCancelled).title);
  EXPECT_FALSE(Hidden(HelpPrintControl::kPrint));
  EXPECT_TRUE(Hidden(HelpPrintControl::kCancel));
  EXPECT_FALSE(directory_.Printer().IsPrinting());
}

// Called with false, Print fails before any job starts: no file is made, and the page stays where
// a cancelled dialog would have put a message.
TEST_F(HelpPrinting, OnlyTheUserAsksForPrinting) {
  PrintTo("pdf:" + pdf_.string());
  EXPECT_EQ(directory_.Print(false), E_FAIL);
  EXPECT_FALSE(std::filesystem::exists(pdf_));
  EXPECT_EQ(Shown(), "Home");
}

TEST_F(HelpPrinting, APrintedPageComesBackOnTheScreen) {
  PrintTo("pdf:" + pdf_.string());
  EXPECT_EQ(directory_.Print(true), S_OK);
  EXPECT_EQ(directory_.Printer().PagesPrinted(), 1);
  EXPECT_EQ(PdfPages(), 1);
  EXPECT_EQ(directory_.Printer().DocumentTitle(), "Home");
  // Printing uses a layout of its own, so the directory must again hold one for the screen when
  // Print returns.
  EXPECT_NE(directory_.Layout(), nullptr) << "the screen layout is back";
  EXPECT_FALSE(Hidden(HelpPrintControl::kPrint));
}

TEST_F(HelpPrinting, APageWhoseTitleHasAnAccentPrints) {
  // Help pages are Windows-1252: the title's accent is one byte.
  norv::test::write_file(folder_ / "Help" / "Content" / "Fxd" / "cafe.htm", "<TITLE>Caf\xE9</TITLE><P>Coffee</P>");
  ASSERT_EQ(directory_.ShowPage(0, 3, "cafe.htm"), S_OK);
  ASSERT_EQ(directory_.PresentPage().category, kHelpSuccess.category);
  PrintTo("pdf:" + pdf_.string());
  EXPECT_EQ(directory_.Print(true), S_OK);
  EXPECT_FALSE(directory_.Printer().Failed());
  EXPECT_EQ(Shown(), "Caf\xE9") << "the page comes back, not a message";
  EXPECT_EQ(PdfPages(), 1);
  std::string info;
  ASSERT_EQ(norv::test::run_tool({"pdfinfo", pdf_.string()}, &info), 0);
  // pdfinfo writes UTF-8, where the single byte E9 of the page becomes the two bytes C3 A9.
  // Finding them shows that the title was converted on its way into the PDF.
  EXPECT_NE(info.find("Caf\xC3\xA9"), std::string::npos) << info;
}

TEST_F(HelpPrinting, ARefusedJobShowsMessageSix) {
  // The folder in this path does not exist, so the document cannot be created there.
  PrintTo("pdf:" + (folder_ / "no-such-folder" / "out.pdf").string());
  directory_.Print(true);
  EXPECT_TRUE(directory_.Printer().Failed());
  EXPECT_EQ(Shown(), help::MessageFor(help::kMessagePrintingError).title);
  EXPECT_FALSE(directory_.Printer().IsPrinting());
  EXPECT_FALSE(Hidden(HelpPrintControl::kPrint));
}

TEST_F(HelpPrinting, ThreePagesPrintInOneJobAndAFailedPageAbandonsIt) {
  PrintTo("pdf:" + pdf_.string());
  CHelpPrinter& printer = directory_.Printer();
  ASSERT_EQ(printer.RunPrintDialog(), S_OK);
  RecordingPages three(3);
  EXPECT_EQ(printer.PrintDocument(&three), S_OK);
  EXPECT_EQ(three.printed, (std::vector<long>{0, 1, 2}));
  EXPECT_EQ(PdfPages(), 3);
  EXPECT_EQ(Shown(), "Home");

  // The first job's file has to go, or the check for an abandoned document would find it. The
  // dialog is then run again, so each job has its own.
  std::filesystem::remove(pdf_);
  ASSERT_EQ(printer.RunPrintDialog(), S_OK);
  RecordingPages failing(3);
  failing.failAt = 1;
  EXPECT_EQ(printer.PrintDocument(&failing), E_FAIL);
  // Page 1 is in the list because it was asked for and failed; page 2 must not be asked for at
  // all.
  EXPECT_EQ(failing.printed, (std::vector<long>{0, 1}));
  EXPECT_TRUE(printer.Failed());
  EXPECT_FALSE(std::filesystem::exists(pdf_)) << "an abandoned job leaves no document";
  EXPECT_EQ(Shown(), help::MessageFor(help::kMessagePrintingError).title);
}

// The panel's Cancel button, clicked while the job lets messages through.
LRESULT CALLBACK ClickerProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // The message's lparam carries the print control, so the window needs no state of its own.
  if (message == WM_USER) {
    auto* print = reinterpret_cast<HelpPrintControl*>(lparam);
    print->OnClick(print->Button(HelpPrintControl::kCancel));
    return 0;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

TEST_F(HelpPrinting, CancelStopsTheJobQuietly) {
  PrintTo("pdf:" + pdf_.string());
  WNDCLASSA windowClass{};
  windowClass.lpfnWndProc = ClickerProcedure;
  windowClass.lpszClassName = "HelpCancelClicker";
  RegisterClassA(&windowClass);
  HWND clicker = CreateWindowA("HelpCancelClicker", "", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(clicker, nullptr);
  CHelpPrinter& printer = directory_.Printer();
  ASSERT_EQ(printer.RunPrintDialog(), S_OK);
  RecordingPages pages(3);
  bool cancelShown = false;
  // This runs inside page 0. The buttons are looked at here because they change back when the job
  // ends. The click is posted and not called, so it takes effect only if the printer handles
  // waiting messages before it goes on to page 1.
  pages.during = [&] {
    cancelShown = !Hidden(HelpPrintControl::kCancel) && Hidden(HelpPrintControl::kPrint);
    PostMessageA(clicker, WM_USER, 0, reinterpret_cast<LPARAM>(ui_.PrintControl()));
  };
  printer.PrintDocument(&pages);
  EXPECT_TRUE(cancelShown) << "Cancel stands in Print's place while the job runs";
  EXPECT_EQ(pages.printed, std::vector<long>{0}) << "the click is seen before the next page";
  EXPECT_FALSE(printer.Failed());
  // Page 0 was drawn, yet a cancelled job counts no page as printed and, unlike a failed one, is
  // not marked as failed.
  EXPECT_EQ(printer.PagesPrinted(), 0);
  EXPECT_FALSE(std::filesystem::exists(pdf_));
  EXPECT_EQ(Shown(), "Home") << "no message for a cancelled job";
  EXPECT_FALSE(Hidden(HelpPrintControl::kPrint));
  DestroyWindow(clicker);
}

// The print layout on the layer's PDF printer (300 pixels per inch, so a scale of 3.125).
class HelpPrintLayout : public help::test::WithTextRenderers {
 protected:
  // The target takes the printable width and height in the printer's own pixels, together with the
  // scale that turns layout units into those pixels.
  void SetUp() override {
    WithTextRenderers::SetUp();
    dc_ = CreateDCA("norv", ("pdf:" + (norv::test::fresh_dir("print") / "x.pdf").string()).c_str(), nullptr, nullptr);
    ASSERT_NE(dc_, nullptr);
    target_ = {dc_, GetDeviceCaps(dc_, HORZRES), GetDeviceCaps(dc_, VERTRES), 3.125f, 3.125f};
  }
  void TearDown() override {
    DeleteDC(dc_);
    WithTextRenderers::TearDown();
  }

  // Parses the page and lays it out for the printer; Init must come before Layout, as it supplies
  // the renderers and the target. The parser is kept in the fixture so that its elements outlive
  // this call. The next LayOut replaces it, so finish with one layout before making another.
  void LayOut(CPrintLayout& layout, const std::string& page) {
    help::CPageStream stream;
    const std::vector<std::uint8_t> bytes(page.begin(), page.end());
    ASSERT_EQ(stream.Assign(bytes), S_OK);
    parser_ = std::make_unique<help::CHtmlParser>();
    parser_->Parse(&stream);
    ASSERT_EQ(layout.Init(renderers_.get(), target_), S_OK);
    layout.Layout(parser_->Elements());
  }

  HDC dc_ = nullptr;
  help::HelpPrintTarget target_;
  std::unique_ptr<help::CHtmlParser> parser_;
};

TEST_F(HelpPrintLayout, PagesAreCutByYSoEveryLineIsPrintedOnce) {
  // Pictures, rules, headings and text: lines of many heights.
  std::string page = "<TITLE>Mixed</TITLE>";
  // The pictures grow by 13 from 20 up to 397, so page ends fall at many different places among
  // the lines.
  for (int i = 0; i < 30; ++i) {
    page += "<H2>Heading " + std::to_string(i) + "</H2><P>Some words of paragraph " + std::to_string(i) +
            "</P><IMG SRC=\"none.bmp\" WIDTH=\"40\" HEIGHT=\"" + std::to_string(20 + 13 * i) + "\"><HR>";
  }
  CPrintLayout layout(nullptr, nullptr);
  LayOut(layout, page);
  const auto& lines = layout.Lines().Lines();
  const auto& starts = layout.PageStarts();
  // At least three pages are needed, so that one has a neighbour on both sides.
  ASSERT_GT(starts.size(), 2u);
  EXPECT_EQ(starts.front(), 0u);
  std::vector<long> ys;
  for (const auto& line : lines) ys.push_back(line.Position().y);
  for (std::size_t p = 0; p < starts.size(); ++p) {
    // A page runs up to the start of the next one, and the last page up to the end of the lines.
    const std::size_t end = p + 1 < starts.size() ? starts[p + 1] : ys.size();
    ASSERT_LT(starts[p], end) << "no empty page";
    for (std::size_t i = starts[p]; i < end; ++i) EXPECT_LT(ys[i] - ys[starts[p]], layout.PrintableHeight()) << p;
    if (end < ys.size()) {
      // The line that opens the next page must lie too far down for this one. With a printable
      // height of 900 and a page starting at y 880, a line at 1700 still belongs to it, while one
      // at 1790 is 910 down and starts the next page. Only the tops of lines are compared.
      EXPECT_GE(ys[end] - ys[starts[p]], layout.PrintableHeight()) << "a page is filled";
    }
  }
  // Each page prints; the one after the last has nothing.
  for (long p = 0; p < layout.GetPageCount(); ++p) EXPECT_EQ(layout.PrintPage(dc_, p), S_OK);
  // S_FALSE is a success code, so compare with S_OK to tell a printed page from one past the end.
  EXPECT_EQ(layout.PrintPage(dc_, layout.GetPageCount()), S_FALSE);
  // Rules leave no mark on paper.
  EXPECT_EQ(layout.Lines().Pictures().size(), 30u);
}

TEST_F(HelpPrintLayout, TwiceAPageOfLinesIsTwoPages) {
  CPrintLayout probe(nullptr, nullptr);
  LayOut(probe, "<P>x</P>");
  // A picture whose lines, 20 apart from y 0 on, are exactly twice the lines a page holds.
  const long perPage = (probe.PrintableHeight() + 19) / 20;
  // perPage rounds up, because a line belongs to the page if its top does. For a height of 990 it
  // is 50, with tops from 0 to 980. Two pages then hold 100 lines, the last at 99 * 20 = 1980.
  // Adding 20 puts one more at 2000, which is 1000 below the second page's start and opens a
  // third.
  const long height = (2 * perPage - 1) * 20;
  for (const auto& [extra, pages] : std::vector<std::pair<long, long>>{{0, 2}, {20, 3}}) {
    CPrintLayout layout(nullptr, nullptr);
    LayOut(layout, "<IMG SRC=\"none.bmp\" WIDTH=\"10\" HEIGHT=\"" + std::to_string(height + extra) + "\">");
    EXPECT_EQ(layout.GetPageCount(), pages) << extra;
  }
}

TEST_F(HelpPrintLayout, PaperKeepsItsWidthGreysLinksAndNamesUntitledPages) {
  CPrintLayout layout(nullptr, nullptr);
  LayOut(layout, "<BODY BGCOLOR=\"#000000\" TEXT=\"#FF0000\"><P>Plain <A HREF=\"x.htm\">linked</A> " +
                     std::string(400, 'w') + "</P>");
  // The width in layout units is the device's width divided by the scale: 2400 pixels at 3.125
  // give 768. The word of 400 letters is far too long for that and must leave the width as it is.
  const long width = static_cast<long>(static_cast<float>(target_.deviceWidth) / target_.scaleX);
  EXPECT_EQ(layout.Lines().DocumentWidth(), width) << "a long word does not widen paper";
  // The page asks for a black background and red text. On paper the background is white, the text
  // black and the link grey, whatever the page says.
  EXPECT_EQ(layout.Lines().BackgroundColour(), 0xFFFFFFu);
  std::vector<std::pair<std::string, COLORREF>> runs;
  for (const auto& line : layout.Lines().Lines()) {
    for (const auto& run : line.Runs()) runs.emplace_back(run.Text(), run.Colour());
  }
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[0], (std::pair<std::string, COLORREF>{"Plain", 0}));
  EXPECT_EQ(runs[1], (std::pair<std::string, COLORREF>{"linked", 0xA0A0A0}));

  EXPECT_FALSE(layout.Title()) << "no TITLE, no title";

  // A TITLE without text still names the printed page.
  help::HtmlElement title;
  // The element is built by hand to have a TITLE whose text is not set at all. Title() then holds
  // a value, unlike for the page above, which has no such element.
  title.type = help::kElementTitleOrField;
  title.subkind = help::kSubTitle;
  help::HtmlElementList elements;
  elements.push_back(title);
  CPrintLayout untitled(nullptr, nullptr);
  ASSERT_EQ(untitled.Init(renderers_.get(), target_), S_OK);
  untitled.Layout(elements);
  ASSERT_TRUE(untitled.Title());
  EXPECT_EQ(*untitled.Title(), "Untitled");
}

}  // namespace
