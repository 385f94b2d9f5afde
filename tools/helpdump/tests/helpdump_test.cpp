// helpdump elements over small pages: the parser's element list, case by case, and the
// attribute records with --attrs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/test_support.h"

namespace {

using Json = nlohmann::json;

// The element list of `page` as helpdump prints it (null when the run failed).
Json Elements(const std::string& page, bool attributes = false) {
  // The counter lives as long as the process, so each call gets a folder of its own (page1, page2
  // and so on) and never reads the page of an earlier call.
  static int pages = 0;
  const auto path = norv::test::fresh_dir("page" + std::to_string(++pages)) / "page.htm";
  norv::test::write_file(path, page);
  std::vector<std::string> argv{(norv::test::bin_dir() / "helpdump").string(), "elements", path.string()};
  if (attributes) argv.emplace_back("--attrs");
  std::string output;
  if (norv::test::run_tool(argv, &output) != 0) return nullptr;
  return Json::parse(output).at("elements");
}

// An element in one line: type, sub-kind, heading, style and link, then the text ("-" when
// null) and "->target" when there is one.
std::string Line(const Json& element) {
  // For example, "1 9 0 5 1 x ->m.htm" is type 1, sub-kind 9, no heading, style 5, link 1, the
  // text x and the target m.htm. An empty target differs from a null one: it still adds " ->", as
  // in "1 9 0 0 6 hid ->".
  std::string line;
  for (const char* number : {"type", "subkind", "heading", "style", "link"}) {
    line += std::to_string(element.at(number).get<int>()) + " ";
  }
  line += element.at("text").is_null() ? "-" : element.at("text").get<std::string>();
  if (!element.at("target").is_null()) line += " ->" + element.at("target").get<std::string>();
  return line;
}

// A failed run gives one line that matches no case, so it cannot be mistaken for a page with no
// elements.
std::vector<std::string> Lines(const std::string& page) {
  std::vector<std::string> lines;
  const Json elements = Elements(page);
  if (elements.is_null()) return {"helpdump failed"};
  for (const Json& element : elements) lines.push_back(Line(element));
  return lines;
}

// The page holds raw bytes as they are written to disk, while the expected lines are UTF-8: the
// byte E9 in a page comes back as C3 A9.
struct ParseCase {
  const char* name;
  std::string page;
  std::vector<std::string> elements;
};

TEST(HelpdumpElements, ParserCases) {
  // The tag has 3000 characters between its brackets, 2044 + 1 + 955, and the B stands at offset
  // 2045 counting the '<'. The case expects style 1, the same as for a plain B tag, so the place
  // of the B matters: changing either count moves it relative to where the parser cuts the tag.
  const std::string longTag = "<" + std::string(2044, 'X') + "B" + std::string(955, 'Y') + ">";
  // Text is reported when a tag follows it, which is why most pages end in a spare <P>; in the
  // case without a closing HTML, "tail" has no tag after it and is missing from the list. Literals
  // such as "a\xFF" "b" are split because b is a hex digit and would otherwise be read as part of
  // the escape.
  const std::vector<ParseCase> cases = {
      {"a break drops the text after it", "<P>one<BR>two<P>", {"1 0 0 0 0 one", "0 0 0 0 0 -"}},
      {"a second P shows it again",
       "<P>one<BR><P>two<P>",
       {"1 0 0 0 0 one", "0 0 0 0 0 -", "1 0 0 0 0 two"}},
      {"the end of a paragraph breaks and drops text",
       "<P>one</P>two<P>three<P>",
       {"1 0 0 0 0 one", "0 0 0 0 0 -", "1 0 0 0 0 three"}},
      {"text between BODY and the first P is never shown",
       "<BODY>hidden<P>shown<P>",
       {"6 7 0 0 0 -", "8 7 0 0 0 -", "1 0 0 0 0 shown"}},
      {"a closing B without an opening one turns bold on", "<P></B>bold<P>", {"1 0 0 1 0 bold"}},
      {"an A with only a name hides its text", "<P><A NAME=\"x\">hid</A>", {"1 9 0 0 6 hid ->"}},
      {"an image inside a link waits for the link's end",
       "<P><A HREF=\"Page.htm\"><IMG SRC=\"pic.bmp\"></A>after<P>",
       {"2 9 0 5 1 - ->Page.htm", "1 9 0 0 0 after"}},
      {"a page without a closing HTML ends at the end of the data", "<HTML><P>a b<P>tail", {"1 0 0 0 0 a b"}},
      {"a closing HTML ends the page", "<P>a</HTML><P>b<P>", {"1 0 0 0 0 a"}},
      {"a long tag is read in pieces and the last counts", "<P>" + longTag + "bold<P>", {"1 9 0 1 0 bold"}},
      {"tabs and returns vanish, newlines become spaces", "<P>a\tb\r\nc  d<P>", {"1 0 0 0 0 ab c  d"}},
      {"Windows-1252 letters are kept", "<P>caf\xE9 na\xEFve<P>", {"1 0 0 0 0 caf\xC3\xA9 na\xC3\xAFve"}},
      {"a 0xFF byte is text, not the end", "<P>a\xFF" "b<P>c<P>", {"1 0 0 0 0 a\xC3\xBF" "b", "1 0 0 0 0 c"}},
      {"BLOCKQUOTE is read as B", "<P><BLOCKQUOTE>q<P>", {"1 9 0 1 0 q"}},
      {"AREA is read as A", "<P><AREA HREF=\"m.htm\">x<P>", {"1 9 0 5 1 x ->m.htm"}},
      {"INPUT is read as I", "<P><INPUT>i<P>", {"1 9 0 2 0 i"}},
      {"headings carry their level until they close, and their end ends their line",
       "<H2>Head</H2><P>x<P>",
       {"1 1 2 0 0 Head", "0 1 0 0 0 -", "1 0 0 0 0 x"}},
      {"the text after a heading's end is still shown", "<H1>Welcome</H1>This<P>", {"1 1 1 0 0 Welcome", "0 1 0 0 0 -", "1 1 0 0 0 This"}},
      {"a stray heading end changes nothing", "<P>a</H3>b<P>", {"1 0 0 0 0 a", "1 0 0 0 0 b"}},
      {"the title", "<HEAD><TITLE>My page</TITLE></HEAD>", {"4 4 0 0 0 My page"}},
      {"a field keeps its place in the text",
       "<P>a<FIELD>b<P>",
       {"1 0 0 0 0 a", "4 10 0 0 0 -", "1 10 0 0 0 b"}},
      {"a picon is made at the link's end", "<P><A PICON=\"cam\"></A>x<P>", {"3 9 0 0 3 - ->cam", "8 9 0 0 0 -"}},
      {"a picon with a caption keeps its name",
       "<P><A PICON=\"Landscape.jpg\">Landscape</A><P>",
       {"1 9 0 0 3 Landscape ->Landscape.jpg", "3 9 0 0 3 - ->Landscape.jpg"}},
      {"a link's text keeps its target across style changes",
       "<P><A HREF=\"x.htm\">one <B>two</B></A> after<P>",
       {"1 9 0 5 1 one  ->x.htm", "1 9 0 5 1 two ->x.htm", "1 9 0 0 0  after"}},
      {"viewer and program links",
       "<P><A VIEW=\"a.bmp\">v</A><A PROG=\"Calc.exe\">p</A>",
       {"1 9 0 5 4 v ->a.bmp", "1 9 0 5 5 p ->Calc.exe"}},
      {"a newline inside a tag joins its neighbours", "<P><I\n>i<P>", {"1 9 0 2 0 i"}},
      {"a run of two marked bytes between tags is nothing", "<P>\r\n<B>b<P>", {"1 9 0 1 0 b"}},
  };
  // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the name tells
  // which one failed.
  for (const ParseCase& c : cases) {
    EXPECT_EQ(Lines(c.page), c.elements) << c.name;
  }
}

TEST(HelpdumpElements, AttributeRecords) {
  // The literals join into one page of eight tags, and each gives one element with a record. The
  // values cover both ends of the range: WIDTH=99999 comes back as 4096 and HEIGHT=-5 as 0. Names
  // and keywords are tried in both cases, and file names come back in capitals.
  const Json elements = Elements(
      "<BODY VLINK=\"#112233\" LINK=\"#445566\" BGCOLOR=\"#FF0000\" TEXT=\"#000080\" BACKGROUND=\"paper.bmp\">"
      "<IMG SRC=\"a.bmp\" WIDTH=99999 HEIGHT=-5 HSPACE=\"7\" ALIGN=RIGHT>"
      "<IMG src=\"b.bmp\" width=\"40\" align=center>"
      "<BR CLEAR=ALL><BR clear=left><HR>"
      "<MARGIN TEXT=\"20\"><MARGIN>",
      true);
  ASSERT_FALSE(elements.is_null());
  std::vector<Json> records;
  for (const Json& element : elements) records.push_back(element.at("attributes"));
  // Records stand in page order: BODY, two IMG, two BR, HR and two MARGIN. TEXT "#000080" becomes
  // 0x800000 since red and blue change places, and the link value 0x332211 is VLINK's "#112233".
  // BR and HR share one form of record, told apart by kind 1 and 2. A MARGIN without TEXT has
  // indent 0 like an explicit zero, so "unset" is what marks it.
  const std::vector<Json> expected = {
      // "LINK=" is first found inside VLINK=; colours are 0x00BBGGRR.
      {{"background", "PAPER.BMP"}, {"text", 0x800000}, {"link", 0x332211}, {"bgcolor", 0x0000FF}},
      {{"src", "A.BMP"}, {"width", 4096}, {"height", 0}, {"hspace", 7}, {"vspace", 0}, {"align", 2}},
      {{"src", "B.BMP"}, {"width", 40}, {"height", 0}, {"hspace", 0}, {"vspace", 0}, {"align", 1}},
      {{"kind", 1}, {"clear", 3}},
      {{"kind", 1}, {"clear", 1}},
      {{"kind", 2}, {"clear", 0}},
      {{"indent", 20}, {"unset", false}},
      {{"indent", 0}, {"unset", true}},
  };
  // Both lists are compared as whole JSON arrays, so a missing, extra or misplaced record fails as
  // well as a wrong value; the dump shows the elements in full.
  EXPECT_EQ(Json(records), Json(expected)) << elements.dump(1);
}

// Only element 0, the BODY, carries a record. The element after it has null attributes even though
// --attrs was given, so a reader of the output must allow for null.
TEST(HelpdumpElements, ABodyWithoutAttributesHasTheDefaultColours) {
  const Json elements = Elements("<BODY><P>x<P>", true);
  ASSERT_FALSE(elements.is_null());
  // The size is asserted first because indexing a constant JSON array past its end is undefined,
  // not an exception.
  ASSERT_GE(elements.size(), 2u);
  EXPECT_EQ(elements[0].at("attributes"),
            Json({{"background", nullptr}, {"text", 0}, {"link", 0xADFF2F}, {"bgcolor", 0x808080}}));
  EXPECT_TRUE(elements[1].at("attributes").is_null());
}

TEST(HelpdumpElements, EmptyAndMissingPagesAreRefused) {
  // The empty page is written and does exist, so it is its lack of content that is refused.
  // Elements tells only that the status was not 0; the missing page is run directly to check that
  // it is exactly 1.
  EXPECT_TRUE(Elements("").is_null());
  std::string output;
  EXPECT_EQ(norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "elements",
                                  (norv::test::root() / "no-such-page.htm").string()},
                                 &output),
            1);
}

}  // namespace
