// pixoptions as a user runs it: the options dialog of a JPEG on the headless desktop and the
// virtual clock, accepted or cancelled after a time, and a stand-alone picture view.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/test_support.h"

namespace {

// Set while the file's globals are initialised, ahead of the test bodies, so the variable is in
// place before a tool is started. setenv answers 0 on success, and the first test asserts the kept
// result.
const bool g_virtual = [] { return setenv("NORV_CLOCK", "virtual", 1) == 0; }();

std::filesystem::path Tool(const char* name) { return norv::test::bin_dir() / name; }

// The size matters to the print test, which expects the 4:3 of 320x240 on the page. A failed
// conversion is only recorded here, because a function that returns a value cannot use ASSERT, and
// the path comes back even with no file behind it.
std::filesystem::path MakeJpeg(const std::filesystem::path& folder) {
  const std::filesystem::path picture = folder / "picture.jpg";
  EXPECT_EQ(norv::test::run_tool({"convert", "-size", "320x240", "plasma:fractal", "-seed", "3", picture.string()}), 0);
  return picture;
}

// The value of a number field of the printed object.
std::string RawField(const std::string& json, const std::string& name) {
  // The quotes, the colon and the single space are all part of the search, so "size" would not
  // match inside "size_text", but a change in the printed spacing would break each lookup.
  const std::string key = "\"" + name + "\": ";
  const std::size_t at = json.find(key);
  EXPECT_NE(at, std::string::npos) << name << " in " << json;
  if (at == std::string::npos) return {};
  const std::size_t start = at + key.size();
  // The value runs to the next comma or closing brace: from "quality": 75, it takes 75. It
  // therefore suits plain numbers and short texts, not arrays or texts that hold a comma.
  return json.substr(start, json.find_first_of(",}", start) - start);
}

// A missing field gives -1, which fails the checks for 0, 1 and 75 as well as the one for a
// display time of at least 0. std::stol skips a line break left after the digits but throws when
// there is no number at all.
long Field(const std::string& json, const std::string& name) {
  const std::string raw = RawField(json, name);
  return raw.empty() ? -1 : std::stol(raw);
}

// Cuts the quotes from both ends and leaves escapes as printed. Anything shorter than two
// characters gives an empty text.
std::string TextField(const std::string& json, const std::string& name) {
  const std::string raw = RawField(json, name);
  return raw.size() >= 2 ? raw.substr(1, raw.size() - 2) : std::string{};
}

TEST(PixOptions, AcceptingTheDialogPrintsWhatItApplied) {
  ASSERT_TRUE(g_virtual);
  const std::filesystem::path folder = norv::test::fresh_dir("accept");
  const std::filesystem::path picture = MakeJpeg(folder);
  ASSERT_TRUE(std::filesystem::exists(picture));
  // A file the preview wrote under a relative name would land in this folder, where the count at
  // the end of the test would find it. The change lasts for the rest of the process.
  std::filesystem::current_path(folder);
  std::string out;
  ASSERT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "dialog", picture.string(), "--accept-after", "3000"}, &out), 0);
  EXPECT_EQ(Field(out, "result"), 0);
  const long quality = Field(out, "quality");
  EXPECT_EQ(quality, 75);
  EXPECT_NE(out.find("\"naming\": ["), std::string::npos);
  EXPECT_NE(out.find("\"colour1\": ["), std::string::npos);
  EXPECT_NE(out.find("\"colour2\": ["), std::string::npos);
  EXPECT_GE(Field(out, "first_display_ms"), 0);

  // The size shown is that of the same save made by the conversion tool.
  const std::filesystem::path converted = folder / "converted.jpg";
  // The quality the dialog reported is passed on, so both sizes come from the same setting.
  ASSERT_EQ(norv::test::run_tool({Tool("pixconv").string(), picture.string(), converted.string(),
                                  "quality=" + std::to_string(quality)}),
            0);
  // Held as a double so that the division keeps its fraction: 12595 bytes give 12.2998, shown as
  // 12.3K.
  const auto bytes = static_cast<double>(std::filesystem::file_size(converted));
  char expected[32];
  std::snprintf(expected, sizeof expected, "%.1fK", bytes / 1024.0);
  EXPECT_EQ(TextField(out, "size_text"), expected);
  // The preview stored nothing in the current folder, nor anywhere under the test's root.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(norv::test::root()))
    EXPECT_NE(entry.path().filename(), "temp.bmp") << entry.path();
  // The two entries are picture.jpg and converted.jpg, so a leftover under some other name is
  // caught too.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator{}), 2);
}

TEST(PixOptions, CancellingTheDialogAnswersOneAndStillExitsZero) {
  const std::filesystem::path folder = norv::test::fresh_dir("cancel");
  const std::filesystem::path picture = MakeJpeg(folder);
  std::string out;
  ASSERT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "dialog", picture.string(), "--cancel-after", "2000",
                                  "--flags", "0x13"},
                                 &out),
            0);
  // Cancelling shows in the printed result, not in the exit status, which stays 0 as for an
  // accepted dialog.
  EXPECT_EQ(Field(out, "result"), 1);
}

TEST(PixOptions, WrongArgumentsAndMissingPicturesAreRefused) {
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string()}), 1);
  // No test creates x.jpg, yet the status is 1 and not the 3 of a missing picture: the arguments
  // are judged before the picture is looked for.
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "dialog", "x.jpg", "--accept-after", "1",
                                  "--cancel-after", "1"}),
            1);
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "dialog", "x.jpg", "--flags", "many"}), 1);
  const std::filesystem::path missing = norv::test::fresh_dir("missing") / "none.jpg";
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "dialog", missing.string()}), 3);
}

// The trimmed picture's place on a page rendered by pdftoppm: "WxH PWxPH+X+Y" of ImageMagick.
struct Placed {
  int width = 0, height = 0, page_width = 0, page_height = 0, x = 0, y = 0;
};

Placed TrimmedPlace(const std::filesystem::path& png) {
  std::string info;
  // Trimming keeps the page's geometry, so %W %H still give the whole page and %X %Y the picture's
  // offset on it. The fuzz lets pixels within 2% of the border colour count as margin.
  EXPECT_EQ(norv::test::run_tool({"convert", png.string(), "-fuzz", "2%", "-trim", "-format", "%w %h %W %H %X %Y", "info:"},
                                 &info),
            0);
  Placed placed;
  // The offsets are printed with a sign, such as +5, which %d accepts. Fields that cannot be read
  // stay 0, and the caller's check of the width catches an empty answer.
  std::sscanf(info.c_str(), "%d %d %d %d %d %d", &placed.width, &placed.height, &placed.page_width, &placed.page_height,
              &placed.x, &placed.y);
  return placed;
}

TEST(PixOptions, AViewPrintedToPdfIsCentredOnThePage) {
  ASSERT_TRUE(norv::test::have_tool("pdfimages"));
  const std::filesystem::path folder = norv::test::fresh_dir("print");
  const std::filesystem::path picture = MakeJpeg(folder);
  const std::filesystem::path pdf = folder / "printed.pdf";
  ASSERT_EQ(setenv("NORV_PRINTER", ("pdf:" + pdf.string()).c_str(), 1), 0);
  const int status = norv::test::run_tool({Tool("pixoptions").string(), "view", picture.string(), "--print"});
  // Cleared before the status is asserted, because a failed ASSERT leaves the test at once and the
  // printer would stay set for the tests after it.
  unsetenv("NORV_PRINTER");
  ASSERT_EQ(status, 0);
  std::string images;
  ASSERT_EQ(norv::test::run_tool({"pdfimages", "-list", pdf.string()}, &images), 0);
  EXPECT_NE(images.find(" image "), std::string::npos) << images;
  // At 20 dots per inch one pixel is 1.27 mm, so the tolerance of 2 pixels below is about 2.5 mm.
  // With -singlefile the output is page.png, without a page number.
  ASSERT_EQ(norv::test::run_tool({"pdftoppm", "-r", "20", "-png", "-singlefile", pdf.string(), (folder / "page").string()}), 0);
  const Placed placed = TrimmedPlace(folder / "page.png");
  ASSERT_GT(placed.width, 0);
  // As wide as the printable area allows, 4:3 like the picture, with equal margins each way.
  EXPECT_NEAR(static_cast<double>(placed.width) / placed.height, 320.0 / 240.0, 0.05);
  // The far margins are what remains of the page: a page 170 wide with a picture 160 wide at x 5
  // leaves 170 - 5 - 160 = 5 on the right.
  const int right = placed.page_width - placed.x - placed.width, bottom = placed.page_height - placed.y - placed.height;
  EXPECT_LE(std::abs(placed.x - right), 2) << placed.x << " " << right;
  EXPECT_LE(std::abs(placed.y - bottom), 2) << placed.y << " " << bottom;
}

TEST(PixOptions, AHeadlessViewShowsThePictureAndEnds) {
  const std::filesystem::path folder = norv::test::fresh_dir("view");
  const std::filesystem::path picture = MakeJpeg(folder);
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "view", picture.string(), "--options", "0x3"}), 0);
  // A missing picture ends the view with 4, where the dialog answers 3.
  EXPECT_EQ(norv::test::run_tool({Tool("pixoptions").string(), "view", (folder / "none.jpg").string()}), 4);
}

}  // namespace
