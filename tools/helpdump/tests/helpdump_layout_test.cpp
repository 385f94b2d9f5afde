// helpdump layout: the help pages laid out as the page view lays them out, with the words of
// their runs in the order w3m shows them, a picture wider than the view widening the page, and
// the page drawn whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/desktop_test.h"
#include "norv/test_support.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// NORV_HELP_DIR has to be defined by the build as a string, or nothing here compiles. This path
// stands before kPages because kPages is built from it, and globals of one source file are
// initialised in the order they are declared.
const fs::path kHelpFolder = NORV_HELP_DIR;
const fs::path kPages = kHelpFolder / "Content" / "Fxd";

// The subcommand is put in front of the arguments, so an empty list still runs "layout", only with
// no page named. The result is the tool's exit status, which the refusal test compares exactly.
int Helpdump(const std::vector<std::string>& arguments, std::string* output = nullptr) {
  std::vector<std::string> argv{(norv::test::bin_dir() / "helpdump").string(), "layout"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  return norv::test::run_tool(argv, output);
}

// A failed run becomes a JSON null, so a caller checks is_null() first: at() on a null value
// throws. Output that is not JSON makes parse throw, which fails the test too.
Json Layout(const std::vector<std::string>& arguments) {
  std::string output;
  if (Helpdump(arguments, &output) != 0) return nullptr;
  return Json::parse(output);
}

// Splitting at any whitespace leaves only the order of words, so line breaks and indents that
// differ between the layout and w3m do not count.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// No --width is passed here, so the 400 expected of every page is the tool's own default, and none
// of these pages widens it.
TEST(HelpdumpLayout, PlainPagesKeepW3msOrderOfWords) {
  ASSERT_TRUE(norv::test::have_tool("w3m"));
  std::vector<fs::path> pages = {kPages / "tellar.htm", kPages / "imgroam.htm", kPages / "tlrnerr01.htm",
                                 kPages / "tlrnerr41.htm"};
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    const Json layout = Layout({page.string()});
    ASSERT_FALSE(layout.is_null());
    std::vector<std::string> shown;
    for (const Json& line : layout.at("lines")) {
      for (const Json& run : line.at("runs")) {
        // Each run is split by itself, so a word broken over two runs would count as two words and
        // differ from w3m's list.
        for (std::string& word : Words(run.at("text").get<std::string>())) shown.push_back(std::move(word));
      }
    }
    std::string output;
    // w3m is told to read Windows-1252 and write UTF-8, because the words from the JSON are UTF-8
    // and are compared byte for byte.
    ASSERT_EQ(norv::test::run_tool({"w3m", "-dump", "-T", "text/html", "-I", "CP1252", "-O", "UTF-8", page.string()},
                                   &output),
              0);
    EXPECT_EQ(shown, Words(output));
    EXPECT_EQ(layout.at("width"), 400);
  }
}

TEST(HelpdumpLayout, LinksLeaveAnchorsAndAWidePictureWidensThePage) {
  const fs::path folder = norv::test::fresh_dir("wide");
  // No none.bmp is written beside the page, so the picture's size has to come from WIDTH and
  // HEIGHT.
  norv::test::write_file(folder / "wide.htm",
                         "<TITLE>Wide</TITLE><P>before</P><IMG SRC=\"none.bmp\" WIDTH=\"500\" HEIGHT=\"30\">"
                         "<BR CLEAR=\"ALL\"><P><A HREF=\"next.htm\">next</A></P>");
  const Json layout = Layout({(folder / "wide.htm").string(), "--width", "400", "--height", "200", "--png",
                              (folder / "wide.png").string()});
  ASSERT_FALSE(layout.is_null());
  // The 500-pixel picture does not fit the view of 400, and the page grows to 512, 12 more than
  // the picture. The PNG below must have the same width.
  EXPECT_EQ(layout.at("width"), 512);
  EXPECT_EQ(layout.at("title"), "Wide");
  ASSERT_EQ(layout.at("anchors").size(), 1u);
  EXPECT_EQ(layout.at("anchors")[0].at("kind"), 0);
  EXPECT_EQ(layout.at("anchors")[0].at("target"), "next.htm");
  int slices = 0;
  for (const Json& line : layout.at("lines")) slices += line.at("slice").is_null() ? 0 : 1;
  EXPECT_EQ(slices, 2) << "a 30-pixel picture takes two line-high slices";
  norv::desktop::Image picture;
  ASSERT_TRUE(norv::desktop::load_png(folder / "wide.png", &picture));
  EXPECT_EQ(picture.width, 512);
  EXPECT_GT(picture.height, 60);
}

TEST(HelpdumpLayout, RefusesBadMeasuresAndMissingPages) {
  const fs::path page = kPages / "tellar.htm";
  // Zero, a word for a number, an option without its value, no page at all and an unknown option
  // all end with status 2. The page named does exist, which keeps these apart from the missing
  // file below, where the status is 1.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{page.string(), "--width", "0"}, {page.string(), "--height", "x"},
                                             {page.string(), "--width"}, {}, {page.string(), "--depth", "3"}}) {
    EXPECT_EQ(Helpdump(arguments), 2);
  }
  EXPECT_EQ(Helpdump({(kPages / "missing.htm").string()}), 1);
}

}  // namespace
