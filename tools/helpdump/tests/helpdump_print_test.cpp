// helpdump print: help pages printed as the panel's Print button prints them, on the layer's PDF
// printer, with as many PDF pages as the print layout made, and the printed words as text.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPages = fs::path(NORV_HELP_DIR) / "Content" / "Fxd";

long PdfPages(const fs::path& pdf) {
  std::string output;
  if (norv::test::run_tool({"pdfinfo", pdf.string()}, &output) != 0) return -1;
  const std::size_t at = output.find("Pages:");
  return at == std::string::npos ? -1 : std::stol(output.substr(at + 6));
}

TEST(HelpdumpPrint, EveryPageOfThePrintLayoutReachesThePdf) {
  ASSERT_TRUE(norv::test::have_tool("pdfinfo")) << "install poppler-utils";
  const fs::path folder = norv::test::fresh_dir("printed");
  struct Case {
    const char* page;
    long atLeast;
  };
  // Pictures, a picture link, a rule and picons; and the long page, many pages of text.
  for (const Case& c : {Case{"pictures.htm", 1}, Case{"longpage.htm", 3}}) {
    const fs::path pdf = folder / (std::string(c.page) + ".pdf");
    std::string output;
    ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print", (kPages / c.page).string(),
                                    "--pdf", pdf.string()},
                                   &output),
              0)
        << c.page;
    const long pages = nlohmann::json::parse(output).at("pages").get<long>();
    EXPECT_GE(pages, c.atLeast) << c.page;
    EXPECT_EQ(PdfPages(pdf), pages) << c.page;
  }
}

// A page of lines of many heights: headings of three sizes, text, pictures of growing heights
// with text on their right, and rules. Every word of it is different, and none is a word of the
// header or a page number.
struct MixedPage {
  std::string html;
  std::vector<std::string> words;
};

MixedPage MixedHeights() {
  const char* const stems[] = {"amber", "birch", "cedar", "delta", "ember", "fjord", "grove", "heron",
                               "inlet", "jetty", "kelp", "lagoon", "maple", "nectar", "orchid", "pebble"};
  MixedPage page;
  page.html = "<HTML><HEAD><TITLE>Mixed Heights</TITLE></HEAD><BODY>\n";
  auto words = [&](int block, int first, int last) {
    std::string text;
    for (int k = first; k < last; ++k) {
      page.words.push_back(stems[k] + std::to_string(block));
      text += (text.empty() ? "" : " ") + page.words.back();
    }
    return text;
  };
  for (int block = 0; block < 12; ++block) {
    const std::string level = std::to_string(1 + block % 3);
    page.html += "<H" + level + ">" + words(block, 0, 2) + "</H" + level + "><BR>\n";
    page.html += "<P>" + words(block, 2, 10) + "</P>\n";
    const fs::path picture = kPages / (block % 2 == 0 ? "banner.bmp" : "home.bmp");
    page.html += "<P><IMG SRC=\"" + picture.string() + "\" WIDTH=\"" + std::to_string(60 + 10 * block) +
                 "\" HEIGHT=\"" + std::to_string(30 + 25 * block) + "\">" + words(block, 10, 16) +
                 "</P><BR CLEAR=\"ALL\">\n<HR>\n";
  }
  page.html += "</BODY></HTML>\n";
  return page;
}

std::vector<std::string> NonBlankLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find_first_not_of(" \t") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

TEST(HelpdumpPrint, APrintedPageHoldsItsWordsOnceUnderAHeaderWithPageNumbers) {
  ASSERT_TRUE(norv::test::have_tool("pdfinfo") && norv::test::have_tool("pdftotext")) << "install poppler-utils";
  const fs::path folder = norv::test::fresh_dir("mixed");
  const MixedPage page = MixedHeights();
  norv::test::write_file(folder / "mixed.htm", page.html);
  const fs::path pdf = folder / "mixed.pdf";
  std::string output;
  ASSERT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print",
                                  (folder / "mixed.htm").string(), "--pdf", pdf.string()},
                                 &output),
            0)
      << output;
  const long pages = nlohmann::json::parse(output).at("pages").get<long>();
  ASSERT_GE(pages, 3) << "the fixture fills several pages";
  EXPECT_EQ(PdfPages(pdf), pages);

  std::string text;
  ASSERT_EQ(norv::test::run_tool({"pdftotext", "-layout", pdf.string(), "-"}, &text), 0);
  std::vector<std::string> printed;
  std::istringstream in(text);
  for (std::string one; std::getline(in, one, '\f');) printed.push_back(one);
  if (!printed.empty() && NonBlankLines(printed.back()).empty()) printed.pop_back();
  ASSERT_EQ(static_cast<long>(printed.size()), pages) << text;

  const std::string title = "Mixed Heights", footer = "Printed from the suite's help";
  std::map<std::string, int> seen;
  for (long p = 0; p < pages; ++p) {
    const auto lines = NonBlankLines(printed[static_cast<std::size_t>(p)]);
    ASSERT_GE(lines.size(), 2u) << "page " << p + 1;
    // The header line: the title on the left, the footer text on its right.
    const std::size_t titleAt = lines.front().find(title), footerAt = lines.front().find(footer);
    EXPECT_NE(titleAt, std::string::npos) << "page " << p + 1 << ": " << lines.front();
    EXPECT_NE(footerAt, std::string::npos) << "page " << p + 1 << ": " << lines.front();
    EXPECT_LT(titleAt, footerAt) << "page " << p + 1;
    // The page's number alone at its foot.
    EXPECT_EQ(Words(lines.back()), std::vector<std::string>{std::to_string(p + 1)}) << "page " << p + 1;
    for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
      for (const std::string& word : Words(lines[i])) ++seen[word];
    }
  }
  // Between the headers and the numbers: every word of the page once, and nothing else.
  std::map<std::string, int> expected;
  for (const std::string& word : page.words) expected[word] = 1;
  EXPECT_EQ(seen, expected);
}

TEST(HelpdumpPrint, APrinterThatCannotWriteFails) {
  const fs::path folder = norv::test::fresh_dir("unprinted");
  const fs::path pdf = folder / "missing" / "out.pdf";
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print",
                                  (kPages / "tellar.htm").string(), "--pdf", pdf.string()}),
            1);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print",
                                  (kPages / "tellar.htm").string()}),
            2);
}

// The page printed by helpdump into `pdf`; false when the job failed.
bool Printed(const fs::path& page, const fs::path& pdf) {
  std::string output;
  return norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "print", page.string(), "--pdf",
                               pdf.string()},
                              &output) == 0;
}

TEST(HelpdumpPrint, WordsOfTwoRunsAreApartOnPaperAndAHeadingHasItsOwnLine) {
  ASSERT_TRUE(norv::test::have_tool("pdftotext")) << "install poppler-utils";
  const fs::path folder = norv::test::fresh_dir("apart");
  norv::test::write_file(folder / "apart.htm",
                         "<H1>Welcome</H1>This is <B>bold</B> text and <A HREF=\"x.htm\">a link</A> here.<P>");
  const fs::path pdf = folder / "apart.pdf";
  ASSERT_TRUE(Printed(folder / "apart.htm", pdf));
  std::string text;
  ASSERT_EQ(norv::test::run_tool({"pdftotext", "-layout", pdf.string(), "-"}, &text), 0);
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : NonBlankLines(text.substr(0, text.find('\f')))) lines.push_back(Words(line));
  // Between the header line and the page number.
  ASSERT_EQ(lines.size(), 4u) << text;
  EXPECT_EQ(lines[1], (std::vector<std::string>{"Welcome"})) << text;
  EXPECT_EQ(lines[2], (std::vector<std::string>{"This", "is", "bold", "text", "and", "a", "link", "here."})) << text;
}

// A printed picture is cut into line-high slices like the screen's: on paper they must meet,
// with no row of paper showing between two of them. The page is rendered as paper shows it and
// the picture's middle column read from top to bottom.
TEST(HelpdumpPrint, APrintedPictureShowsNoSeamsWhereItsSlicesMeet) {
  ASSERT_TRUE(norv::test::have_tool("pdftoppm")) << "install poppler-utils";
  const fs::path folder = norv::test::fresh_dir("seams");
  // No title: nothing else is printed in the picture's columns.
  norv::test::write_file(folder / "picture.htm", "<P>Above<P><IMG SRC=\"" + (kPages / "banner.bmp").string() +
                                                     "\" WIDTH=\"240\" HEIGHT=\"90\"><BR CLEAR=\"ALL\"><P>Below<P>");
  const fs::path pdf = folder / "picture.pdf";
  ASSERT_TRUE(Printed(folder / "picture.htm", pdf));
  const fs::path prefix = folder / "paper";
  ASSERT_EQ(norv::test::run_tool({"pdftoppm", "-r", "300", "-png", "-singlefile", pdf.string(), prefix.string()}), 0);
  norv::desktop::Image paper;
  ASSERT_TRUE(norv::desktop::load_png(prefix.string() + ".png", &paper));
  // The picture's middle: 100 + 120 layout pixels in, at 300 / 96 device pixels each, and the
  // quarter inch the printer cannot reach.
  const int column = static_cast<int>((100 + 120) * 300.0 / 96.0) + 75;
  ASSERT_LT(column, paper.width);
  auto lightness = [&](int y) {
    const std::uint32_t pixel = paper.at(column, y);
    return static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
  };
  std::vector<std::pair<int, int>> bands;  // rows with ink, from and to
  for (int y = 0; y < paper.height; ++y) {
    if (lightness(y) >= 3 * 0xF0) continue;
    if (bands.empty() || bands.back().second != y) bands.emplace_back(y, y + 1);
    bands.back().second = y + 1;
  }
  ASSERT_EQ(bands.size(), 1u) << "the picture is printed in one piece";
  const auto [top, bottom] = bands.front();
  EXPECT_NEAR(bottom - top, 90 * 300.0 / 96.0, 3.0);
  // The banner is a smooth gradient there: no row is much lighter than the rows on both sides.
  std::string seams;
  for (int y = top + 1; y + 1 < bottom; ++y) {
    if (lightness(y) > lightness(y - 1) + 60 && lightness(y) > lightness(y + 1) + 60) seams += " " + std::to_string(y);
  }
  EXPECT_EQ(seams, "") << "light rows across the picture";
}

}  // namespace
