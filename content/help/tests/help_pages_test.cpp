// The help pages as the build lays them out: every page the programs open is there and parses
// with a title, every link and picture points at a file of the help folder, pictures have the
// sizes the pages give them, and the words the help server shows of a plain page are the words
// w3m shows of it, in the same order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv/test_support.h"
#include "win/file.h"
#include "win/kernel.h"

namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

const fs::path kHelpFolder = NORV_HELP_DIR;
const fs::path kPages = kHelpFolder / "Content" / "Fxd";

Json Elements(const fs::path& page) {
  std::string output;
  if (norv::test::run_tool({(norv::test::bin_dir() / "helpdump").string(), "elements", page.string(), "--attrs"},
                           &output) != 0) {
    return nullptr;
  }
  return Json::parse(output).at("elements");
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream stream(text);
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// The words of the text runs the help server shows: text elements except picon captions and
// the text of named anchors.
std::vector<std::string> ShownWords(const Json& elements) {
  std::vector<std::string> words;
  for (const Json& element : elements) {
    const int link = element.at("link").get<int>();
    if (element.at("type") != 1 || link == 3 || link == 6 || element.at("text").is_null()) continue;
    for (std::string& word : Words(element.at("text").get<std::string>())) words.push_back(std::move(word));
  }
  return words;
}

// The words w3m shows of a page, read as Windows-1252 and written as UTF-8 like helpdump's.
std::vector<std::string> W3mWords(const fs::path& page) {
  std::string output;
  if (norv::test::run_tool({"w3m", "-dump", "-T", "text/html", "-I", "CP1252", "-O", "UTF-8", page.string()},
                           &output) != 0) {
    return {"w3m failed"};
  }
  return Words(output);
}

// A page's link or picture path as the help server reads it: through the layer, from the help
// folder as the help host's current folder, each component matched without regard to case.
bool OpensFromHelpFolder(const std::string& path) {
  if (SetCurrentDirectoryA(kHelpFolder.string().c_str()) == FALSE) return false;
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFromHelpFolder(const std::string& path) {
  if (SetCurrentDirectoryA(kHelpFolder.string().c_str()) == FALSE) return "";
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return "";
  std::string bytes(64, '\0');
  DWORD read = 0;
  ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  CloseHandle(file);
  bytes.resize(read);
  return bytes;
}

std::vector<fs::path> AllPages() {
  std::vector<fs::path> pages;
  for (const auto& entry : fs::directory_iterator(kPages)) {
    if (entry.path().extension() == ".htm") pages.push_back(entry.path());
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

TEST(HelpPages, EveryPageTheProgramsOpenIsThere) {
  std::vector<std::string> names = {"1wel01.htm", "Index01.htm", "tellar.htm", "imgroam.htm", "longpage.htm",
                                    "pictures.htm", "programs.htm"};
  for (int page = 1; page <= 41; ++page) {
    char name[32];
    std::snprintf(name, sizeof name, "tlrnerr%02d.htm", page);
    names.emplace_back(name);
  }
  for (const std::string& name : names) EXPECT_TRUE(fs::is_regular_file(kPages / name)) << name;
  EXPECT_FALSE(fs::exists(kPages / "tlrnerr42.htm"));
  EXPECT_FALSE(fs::exists(kPages / "tlrnerr00.htm"));
}

TEST(HelpPages, EachParsesWithATitleAndItsLinksAndPicturesExist) {
  const std::vector<fs::path> pages = AllPages();
  ASSERT_GE(pages.size(), 48u);
  std::set<std::string> kinds;
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.filename().string());
    const Json elements = Elements(page);
    ASSERT_FALSE(elements.is_null());
    int titles = 0;
    for (const Json& element : elements) {
      const int type = element.at("type").get<int>();
      const int link = element.at("link").get<int>();
      if (type == 4 && element.at("subkind") == 4) ++titles;
      if (type == 4 && element.at("subkind") == 10) kinds.insert("field");
      if (type == 5) kinds.insert("margin");
      if (type == 3) kinds.insert("picon");
      if (type == 2) {
        kinds.insert("image");
        const Json& image = element.at("attributes");
        EXPECT_TRUE(OpensFromHelpFolder(image.at("src").get<std::string>())) << image.at("src");
      }
      if (link == 4) kinds.insert("view");
      if (link == 5) kinds.insert("program");
      if (link == 1 && !element.at("target").is_null()) {
        kinds.insert("href");
        EXPECT_TRUE(OpensFromHelpFolder(element.at("target").get<std::string>())) << element.at("target");
      }
      if (link == 4) {
        EXPECT_TRUE(OpensFromHelpFolder(element.at("target").get<std::string>())) << element.at("target");
      }
    }
    EXPECT_EQ(titles, 1);
  }
  EXPECT_EQ(kinds, (std::set<std::string>{"field", "href", "image", "margin", "picon", "program", "view"}));
}

// The width and height of a BMP file, from its header.
bool BmpSize(const std::string& path, std::int32_t* width, std::int32_t* height) {
  const std::string bytes = ReadFromHelpFolder(path);
  if (bytes.size() < 26 || bytes.compare(0, 2, "BM") != 0) return false;
  auto field = [&](std::size_t at) {
    std::int32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
    return value;
  };
  *width = field(18);
  *height = field(22);
  return true;
}

TEST(HelpPages, PicturesHaveTheSizesThePagesGive) {
  const Json elements = Elements(kPages / "pictures.htm");
  ASSERT_FALSE(elements.is_null());
  int images = 0;
  for (const Json& element : elements) {
    if (element.at("type") != 2) continue;
    ++images;
    const Json& image = element.at("attributes");
    std::int32_t width = 0, height = 0;
    ASSERT_TRUE(BmpSize(image.at("src").get<std::string>(), &width, &height));
    EXPECT_EQ(width, image.at("width").get<int>());
    EXPECT_EQ(std::abs(height), image.at("height").get<int>());
  }
  EXPECT_EQ(images, 2);
}

TEST(HelpPages, TheLongPageIsAbout200Kilobytes) {
  const auto size = fs::file_size(kPages / "longpage.htm");
  EXPECT_GT(size, 180u * 1024);
  EXPECT_LT(size, 220u * 1024);
}

// The page's text as one string, the runs it shows in bold (links aside) between [ and ].
std::string MarkedText(const Json& elements) {
  std::string text;
  for (const Json& element : elements) {
    if (element.at("type") != 1 || element.at("text").is_null()) continue;
    const std::string run = element.at("text").get<std::string>();
    const bool bold = (element.at("style").get<int>() & 1) != 0 && element.at("link") == 0;
    text += bold ? "[" + run + "]" : run;
    text += ' ';
  }
  return text;
}

// The sentences (ended by ". ") that hold `words`.
std::vector<std::string> SentencesWith(const std::string& text, const std::string& words) {
  std::vector<std::string> found;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(". ", start);
    if (end == std::string::npos) end = text.size();
    const std::string sentence = text.substr(start, end - start);
    if (sentence.find(words) != std::string::npos) found.push_back(sentence);
    start = end + 2;
  }
  return found;
}

Json ReadDescription(const fs::path& path) {
  std::ifstream in(path);
  return Json::parse(in);
}

// The main page of the show program says what the program has: every name it shows in bold is
// the caption of one of the program's buttons, the storyboard is where the main panel has it, and
// only Play From Here starts at the selection.
TEST(HelpPages, TheShowProgramsPageNamesItsButtonsAndPlacesAsTheProgramHasThem) {
  const fs::path panels = norv::test::source_dir() / "tellarion" / "panels";
  std::set<std::string> captions;
  for (const auto& entry : fs::directory_iterator(panels)) {
    if (entry.path().extension() != ".json") continue;
    const Json description = ReadDescription(entry.path());
    for (const Json& control : description["controls"])
      if (control["class"] == "NorvButton" && control.contains("text")) captions.insert(control["text"].get<std::string>());
  }
  ASSERT_TRUE(captions.contains("Play From Here"));
  const Json elements = Elements(kPages / "tellar.htm");
  ASSERT_FALSE(elements.is_null());
  const std::string text = MarkedText(elements);
  int named = 0;
  for (std::size_t open = text.find('['); open != std::string::npos; open = text.find('[', open + 1)) {
    const std::string name = text.substr(open + 1, text.find(']', open) - open - 1);
    EXPECT_TRUE(captions.contains(name)) << "no button is captioned \"" << name << "\"";
    ++named;
  }
  EXPECT_GE(named, 2);

  // The storyboard lies right above its slider on the main panel.
  int slider_y = -1;
  const Json main_panel = ReadDescription(panels / "Tellarion.json");
  for (const Json& control : main_panel["controls"])
    if (control.value("text", std::string()) == "Storyboard Slider") slider_y = control["at"][1].get<int>();
  ASSERT_GT(slider_y, 0);
  const bool at_top = slider_y < 480 / 2;
  const std::vector<std::string> storyboard = SentencesWith(text, "The storyboard");
  ASSERT_FALSE(storyboard.empty());
  EXPECT_NE(storyboard[0].find(at_top ? "top" : "bottom"), std::string::npos) << storyboard[0];
  EXPECT_EQ(storyboard[0].find(at_top ? "bottom" : "top"), std::string::npos) << storyboard[0];

  const struct {
    const char* button;
    bool from_selection;
  } kPlays[] = {{"[Play]", false}, {"[Play From Here]", true}};
  for (const auto& play : kPlays) {
    const std::vector<std::string> sentences = SentencesWith(text, play.button);
    ASSERT_EQ(sentences.size(), 1u) << play.button;
    EXPECT_EQ(sentences[0].find("select") != std::string::npos, play.from_selection) << sentences[0];
  }
}

TEST(HelpPages, PlainPagesShowTheWordsW3mShows) {
  ASSERT_TRUE(norv::test::have_tool("w3m"));
  std::vector<fs::path> pages = {kPages / "tellar.htm", kPages / "imgroam.htm", kPages / "longpage.htm"};
  for (const fs::path& page : AllPages()) {
    if (page.filename().string().starts_with("tlrnerr")) pages.push_back(page);
  }
  // Small pages of plain paragraphs beside the suite's own: styles, headings, blank runs.
  const std::vector<std::string> snippets = {
      "<HTML><BODY><H1>A heading</H1><P>One paragraph of words.<P>And <B>bold</B> and <I>italic</I> ones.</BODY></HTML>",
      "<HTML><BODY><P>Spaces   inside\na run\r\nand the next line.<H3>Small heading</H3><P>Last words</BODY></HTML>",
      "<HTML><BODY><P>caf\xE9 and na\xEFve words<P>Two<P>Three</BODY></HTML>",
  };
  for (std::size_t i = 0; i < snippets.size(); ++i) {
    const fs::path page = norv::test::fresh_dir("snippet" + std::to_string(i)) / "plain.htm";
    norv::test::write_file(page, snippets[i]);
    pages.push_back(page);
  }
  for (const fs::path& page : pages) {
    SCOPED_TRACE(page.string());
    const Json elements = Elements(page);
    ASSERT_FALSE(elements.is_null());
    const std::vector<std::string> shown = ShownWords(elements);
    EXPECT_FALSE(shown.empty());
    EXPECT_EQ(shown, W3mWords(page));
  }
}

}  // namespace
