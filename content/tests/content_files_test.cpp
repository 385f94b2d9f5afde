// The content build's pictures, sounds, content files and catalog, checked with independent
// tools (ImageMagick's identify, sox's soxi) and against the tree they describe.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

// Checks the built content tree in four tests: pictures and sounds as independent tools report
// them, effect descriptions against the files they point to, and the catalog against the directory
// tree. The two format tests walk a table of files and expected strings, run a tool through Tool
// and compare its trimmed output as text. The other two read text files with Lines and turn path
// separators round, because the content files write backslashes. The tests only read the tree,
// share nothing but the two root paths and can run in any order.
const fs::path kBin = norv::test::bin_dir();
const fs::path kContent = kBin / "content";

// The formats are compared as whole strings, so a newline after a tool's output would break every
// match. The cast is needed because isspace is undefined for negative char values.
std::string Trimmed(std::string s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.pop_back();
  return s;
}

// A nonzero exit is recorded as a failure without ending the test, so the remaining rows of a
// table still run; whatever the tool printed is returned either way.
std::string Tool(const std::vector<std::string>& argv) {
  std::string output;
  EXPECT_EQ(norv::test::run_tool(argv, &output), 0) << argv[0] << " " << argv.back();
  return Trimmed(output);
}

// A file that cannot be opened gives an empty list, not an error, so callers need a check that
// fails on no lines.
std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

TEST(ContentFiles, PicturesAreWhatTheirNamesPromise) {
  // ASSERT ends the test at once, so a missing tool gives one install hint instead of a failure
  // for each row.
  ASSERT_TRUE(norv::test::have_tool("identify")) << "install imagemagick";
  struct Case {
    const char* file;
    const char* expected;  // format, width, height, colour space, bits
  };
  // The strings must match identify's own spelling, such as "Gray" and "BMP3". Rows that start
  // with "../Config/" step out of the content folder into its sibling.
  const Case cases[] = {
      {"Pictures/Landscape.jpg", "JPEG 800 600 sRGB 8"},      {"Pictures/Portrait.jpg", "JPEG 480 720 sRGB 8"},
      {"Pictures/LargeLandscape.jpg", "JPEG 1280 960 sRGB 8"}, {"Pictures/OddLandscape.jpg", "JPEG 641 479 sRGB 8"},
      {"Pictures/OddSize.png", "PNG 333 217 sRGB 8"},          {"Pictures/Greyscale.jpg", "JPEG 640 480 Gray 8"},
      {"Pictures/Cmyk.jpg", "JPEG 640 480 CMYK 8"},            {"Pictures/Harbour.tif", "TIFF 720 540 sRGB 8"},
      {"Pictures/Tiles.bmp", "BMP3 640 480 sRGB 8"},           {"Pictures/Palette.bmp", "BMP3 320 240 sRGB 8"},
      {"Pictures/Star.png", "PNG 500 500 sRGB 8"},             {"../Config/ADVE.jpg", "JPEG 640 480 sRGB 8"},
      {"../Config/BDVE.jpg", "JPEG 640 480 sRGB 8"},           {"../Config/AWipe.jpg", "JPEG 640 480 sRGB 8"},
      {"../Config/BWipe.jpg", "JPEG 640 480 sRGB 8"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Tool({"identify", "-format", "%m %w %h %[colorspace] %z", (kContent / c.file).string()}), c.expected)
        << c.file;
  // The palette picture is stored with a colour table.
  EXPECT_NE(Tool({"identify", "-format", "%r", (kContent / "Pictures/Palette.bmp").string()}).find("PseudoClass"),
            std::string::npos);
}

TEST(ContentFiles, SoundsCoverTheRatesSizesAndChannels) {
  ASSERT_TRUE(norv::test::have_tool("soxi")) << "install sox";
  struct Case {
    const char* file;
    const char* expected;  // rate, channels, bits
  };
  const Case cases[] = {
      {"Music/ChordsAndDrums44k.wav", "44100 2 16"}, {"Music/Chords48k.wav", "48000 2 16"},
      {"Music/Rhythm22k.wav", "22050 1 16"},         {"Music/Chords11k8bit.wav", "11025 2 8"},
      {"Sounds/Chime8k.wav", "8000 1 8"},            {"Sounds/Chime11k.wav", "11025 1 8"},
      {"Sounds/Chime44k.wav", "44100 2 16"},         {"Sounds/Knock22k8bit.wav", "22050 2 8"},
      {"Sounds/Knock48k.wav", "48000 1 16"},         {"Sounds/Narration1.wav", "22050 1 16"},
      {"Sounds/Narration4.wav", "22050 1 16"},       {"Sounds/Recorded/Greeting.wav", "11025 1 16"},
  };
  for (const Case& c : cases) {
    const std::string path = (kContent / c.file).string();
    // Three runs are joined into one string in the table's order, so 22050 Hz, one channel and 16
    // bits read "22050 1 16".
    EXPECT_EQ(Tool({"soxi", "-r", path}) + " " + Tool({"soxi", "-c", path}) + " " + Tool({"soxi", "-b", path}),
              c.expected)
        << c.file;
    // Short, but long enough to be heard: music loops, sounds and narration are whole.
    const double seconds = std::stod(Tool({"soxi", "-D", path}));
    EXPECT_GT(seconds, 0.5) << c.file;
    EXPECT_LT(seconds, 10.0) << c.file;
  }
}

TEST(ContentFiles, DescriptionsNameFilesOfTheContentTree) {
  int descriptions = 0;
  for (const auto& entry : fs::directory_iterator(kContent / "Effects")) {
    // Other files may lie in the same folder; only descriptions are parsed and counted.
    if (entry.path().extension() != ".dve") continue;
    ++descriptions;
    bool effect = false;
    for (std::string line : Lines(entry.path())) {
      const auto equals = line.find('=');
      // Going on without '=' would be wrong: npos + 1 wraps to 0, and the whole line would be
      // taken for a file name.
      ASSERT_NE(equals, std::string::npos) << line;
      std::string value = line.substr(equals + 1);
      // "Pictures\Star.png" becomes "Pictures/Star.png", because a backslash is an ordinary name
      // character outside Windows.
      std::replace(value.begin(), value.end(), '\\', '/');
      EXPECT_TRUE(fs::is_regular_file(kContent / value)) << entry.path().filename() << ": " << line;
      // rfind with start position 0 can match only at the beginning, which makes it a prefix test.
      effect |= line.rfind("EffectFilename=", 0) == 0;
    }
    EXPECT_TRUE(effect) << entry.path().filename();
  }
  // Without this an empty folder would pass, since the loop would have checked nothing.
  EXPECT_GE(descriptions, 3);
}

TEST(ContentFiles, TheCatalogListsTheWholeTreeSortedWithoutCase) {
  // The catalog lies beside the content folder, so the walk below does not meet it and it need not
  // list itself.
  const std::vector<std::string> catalog = Lines(kBin / "Contents.dat");
  std::set<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(kContent))
    if (entry.is_regular_file()) {
      std::string name = fs::relative(entry.path(), kContent).string();
      std::replace(name.begin(), name.end(), '/', '\\');
      files.insert(name);
    }
  EXPECT_EQ(std::set<std::string>(catalog.begin(), catalog.end()), files);
  // Lowering both sides puts "apple" before "Zoo", where plain byte order would do the reverse.
  // Names that differ only in case count as equal and may stand either way round.
  EXPECT_TRUE(std::is_sorted(catalog.begin(), catalog.end(),
                             [](const std::string& a, const std::string& b) { return Lower(a) < Lower(b); }));
  // Every content kind is there: effects plain and in containers, colours, fades, descriptions,
  // pictures, music, sounds and shows.
  for (const char* extension : {".nfx", ".rjv", ".clr", ".fde", ".dve", ".jpg", ".wav", ".tlv"})
    EXPECT_TRUE(std::any_of(catalog.begin(), catalog.end(),
                            [&](const std::string& line) { return Lower(line).ends_with(extension); }))
        << extension;
}

}  // namespace
