// binbrowse on a folder of pictures on a mapped drive: it ends once the picons in view are
// loaded, prints the item count and writes the window's picture; bad arguments are refused.
// Files dragged in from outside onto its window are copied, moved or linked into the folder or
// the folder item under the drop, as the keys say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/bmp_fixture.h"
#include "win/registry.h"

namespace fs = std::filesystem;

namespace {

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

TEST(Binbrowse, ShowsAFolderUntilItsPiconsAreLoaded) {
  const auto drive = norv::test::fresh_dir("binbrowse_d");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  for (int i = 0; i < 12; ++i)
    norv::test::write_file(drive / "pics" / (std::string("p").append(std::to_string(i)) + ".bmp"),
                           binsrv::test::bmp_file(64, 48, std::uint8_t(20 * i)));
  const fs::path shot = drive / "shot.png";
  std::string output;
  ASSERT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\pics", "--flags", "40", "--exit-when-loaded", "--shot",
                                  shot.string()},
                                 &output),
            0)
      << output;
  EXPECT_EQ(output, "12\n");
  norv::desktop::Image image;
  ASSERT_TRUE(norv::desktop::load_png(shot, &image));
  EXPECT_EQ(image.width, 640);
  EXPECT_EQ(image.height, 480);
}

// Items without a picon show their class picture (folder, unknown, music, audio, show,
// container) from the look, wherever the machine names it: at a short path, at a path longer
// than 127 characters, or nowhere, with the look beside the program. Each run's picture areas
// equal those of the first, and show a picture there, not the bare background.
TEST(Binbrowse, ItemsWithoutAPiconShowTheirClassPictureWhereverTheLookIsNamed) {
  const auto drive = norv::test::fresh_dir("binbrowse_classes_d");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  fs::create_directories(drive / "things" / "sub");
  for (const char* name : {"a.color", "clip.wav", "notes.txt", "show.tlv", "song.mid"})
    norv::test::write_file(drive / "things" / name, "x");
  // A look named by a path longer than 127 characters, on drive E.
  const auto look_drive = norv::test::fresh_dir("binbrowse_classes_e");
  setenv("NORV_DRIVE_E", look_drive.c_str(), 1);
  const std::string deep = std::string(70, 'a') + "/" + std::string(70, 'b');
  fs::create_directories(look_drive / deep);
  fs::copy_file(norv::test::bin_dir() / "rvx.rjv", look_drive / deep / "rvx.rjv");
  std::string long_name = "E:\\" + deep + "\\rvx.rjv";
  std::replace(long_name.begin(), long_name.end(), '/', '\\');
  ASSERT_GT(long_name.size(), 127u);

  const auto set_default_look = [](const std::optional<std::string>& value) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, "Software\\Norv\\BinRoamer", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                              &key, nullptr),
              ERROR_SUCCESS);
    if (value)
      RegSetValueExA(key, "DefaultLook", 0, REG_SZ, reinterpret_cast<const BYTE*>(value->c_str()), DWORD(value->size() + 1));
    else
      RegDeleteValueA(key, "DefaultLook");
    RegCloseKey(key);
  };
  // The six cells stand in a row from the left, 70 pixels apart; the picture above the caption.
  const auto pictures = [](const norv::desktop::Image& image) {
    std::vector<std::uint32_t> pixels;
    for (int cell = 0; cell < 6; ++cell)
      for (int y = 4; y < 32; ++y)
        for (int x = 70 * cell + 6; x < 70 * cell + 62; ++x) pixels.push_back(image.at(x, y));
    return pixels;
  };
  const auto run = [&](const std::string& name, norv::desktop::Image* image) {
    const fs::path shot = drive / (name + ".png");
    std::string output;
    ASSERT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\things", "--exit-when-loaded", "--shot", shot.string()},
                                   &output),
              0)
        << output;
    EXPECT_EQ(output, "6\n");
    ASSERT_TRUE(norv::desktop::load_png(shot, image));
  };
  // The first run registers the look object, which names the look beside it.
  norv::desktop::Image image;
  run("registered", &image);
  const std::vector<std::uint32_t> first = pictures(image);
  const std::uint32_t background = image.at(600, 400);
  for (int cell = 0; cell < 6; ++cell) {
    const auto from = first.begin() + cell * 28 * 56;
    EXPECT_GT(std::count_if(from, from + 28 * 56, [&](std::uint32_t p) { return p != background; }), 28 * 56 / 4)
        << "cell " << cell << " shows no picture";
  }
  const struct {
    const char* name;
    std::optional<std::string> default_look;  // nullopt: none named
  } cases[] = {{"a long name", long_name}, {"none named", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    set_default_look(c.default_look);
    run(c.name, &image);
    const std::vector<std::uint32_t> shown = pictures(image);
    ASSERT_EQ(shown.size(), first.size());
    long differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) differing += shown[i] != first[i];
    EXPECT_EQ(differing, 0) << "pixels of the cells' pictures that differ from the first run's";
  }
}

// --view chooses how the open folder shows: the picon grid (0), the file details (1), the second
// picon view with its cells one under another (2) and the clip details (3). The detail views
// draw a header bar of column names across the top, each its own columns; the second picon view
// puts the second picture below the first, where the grid leaves the background.
TEST(Binbrowse, EachViewKindShowsTheFolderItsOwnWay) {
  const auto drive = norv::test::fresh_dir("binbrowse_views_d");
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  for (int i = 0; i < 3; ++i)
    norv::test::write_file(drive / "pics" / (std::string("p").append(std::to_string(i)) + ".bmp"),
                           binsrv::test::bmp_file(64, 48, std::uint8_t(60 * i)));
  const auto shot = [&](const std::string& kind) {
    const fs::path file = drive / ("view" + kind + ".png");
    std::string output;
    EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\pics", "--exit-when-loaded", "--view", kind, "--shot",
                                    file.string()},
                                   &output),
              0)
        << output;
    EXPECT_EQ(output, "3\n");
    norv::desktop::Image image;
    EXPECT_TRUE(norv::desktop::load_png(file, &image)) << file;
    return image;
  };
  // The pixels of a rectangle, left to right and top to bottom.
  const auto area = [](const norv::desktop::Image& image, int left, int top, int right, int bottom) {
    std::vector<std::uint32_t> pixels;
    for (int y = top; y < bottom && y < image.height; ++y)
      for (int x = left; x < right && x < image.width; ++x) pixels.push_back(image.at(x, y));
    return pixels;
  };
  const auto flat = [](const std::vector<std::uint32_t>& pixels) {
    return !pixels.empty() && std::all_of(pixels.begin(), pixels.end(), [&](std::uint32_t p) { return p == pixels[0]; });
  };
  std::vector<std::vector<std::uint32_t>> headers, below_first;
  for (const char* kind : {"0", "1", "2", "3"}) {
    const norv::desktop::Image image = shot(kind);
    headers.push_back(area(image, 220, 0, 640, 12));
    below_first.push_back(area(image, 0, 60, 70, 200));
  }
  EXPECT_TRUE(flat(headers[0])) << "the grid has no header bar";
  EXPECT_FALSE(flat(headers[1])) << "the file details have a header bar";
  EXPECT_TRUE(flat(headers[2])) << "the second picon view has no header bar";
  EXPECT_FALSE(flat(headers[3])) << "the clip details have a header bar";
  EXPECT_NE(headers[1], headers[3]) << "the two detail views name other columns";
  EXPECT_TRUE(flat(below_first[0])) << "the grid puts the pictures side by side";
  EXPECT_FALSE(flat(below_first[2])) << "the second picon view puts them one under another";
}

TEST(Binbrowse, RefusesBadArgumentsAndMissingFolders) {
  EXPECT_EQ(norv::test::run_tool({program("binbrowse")}), 2);
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\x", "--picon", "0x5"}), 2);
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\x", "--drop", "10,10"}), 2);  // nothing to drop
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "D:\\x", "--drop-keys", "alt"}), 2);
  EXPECT_EQ(norv::test::run_tool({program("binbrowse"), "Q:\\nowhere"}), 1);
}

// The folder "pics" holds the folder item "sub" (the first cell) and two pictures; two text
// files wait outside on drive E.
class BinbrowseDrop : public ::testing::Test {
 protected:
  void SetUp() override { Prepare(); }
  void Prepare() {
    drive_ = norv::test::fresh_dir("binbrowse_drop_d");
    outside_ = norv::test::fresh_dir("binbrowse_drop_e");
    setenv("NORV_DRIVE_D", drive_.c_str(), 1);
    setenv("NORV_DRIVE_E", outside_.c_str(), 1);
    fs::create_directories(drive_ / "pics" / "sub");
    for (const char* name : {"a.bmp", "b.bmp"})
      norv::test::write_file(drive_ / "pics" / name, binsrv::test::bmp_file(64, 48, 0x80));
    norv::test::write_file(outside_ / "one.txt", "1");
    norv::test::write_file(outside_ / "two.txt", "2");
  }
  // Drags both outside files onto the point with the keys held and drops them; the effect the
  // window answered, or -1 when binbrowse failed.
  long Drop(const std::string& at, const std::string& keys) {
    std::vector<std::string> argv{program("binbrowse"), "D:\\pics", "--exit-when-loaded", "--drop", at};
    if (!keys.empty()) argv.insert(argv.end(), {"--drop-keys", keys});
    for (const char* name : {"one.txt", "two.txt"}) argv.insert(argv.end(), {"--drop-file", (outside_ / name).string()});
    std::string output;
    if (norv::test::run_tool(argv, &output) != 0) return -1;
    // The item count, then the effect.
    const std::size_t last = output.find_last_of('\n', output.size() - 2);
    return std::stol(output.substr(last == std::string::npos ? 0 : last + 1));
  }
  fs::path drive_, outside_;
};

TEST_F(BinbrowseDrop, KeysChooseCopyMoveOrLinkAndAFolderItemTakesTheFiles) {
  struct Row {
    const char* keys;
    const char* at;  // an empty place, or the folder item "sub"
    long effect;
    const char* into;  // where the files arrive, under D:
    const char* suffix;
    bool sources_stay;
  };
  const Row rows[] = {
      {"", "600,400", 1, "pics", "", true},
      {"ctrl", "34,25", 1, "pics/sub", "", true},
      {"shift", "600,400", 2, "pics", "", false},
      {"ctrl+shift", "600,400", 4, "pics", ".lnk", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.keys) + " at " + row.at);
    Prepare();
    ASSERT_EQ(Drop(row.at, row.keys), row.effect);
    for (const char* name : {"one.txt", "two.txt"}) {
      const fs::path arrived = drive_ / row.into / (std::string(name) + row.suffix);
      ASSERT_TRUE(fs::exists(arrived)) << arrived;
      EXPECT_EQ(fs::exists(outside_ / name), row.sources_stay) << name;
      if (row.suffix[0] == '\0') {
        EXPECT_EQ(norv::test::file_text(arrived), name == std::string("one.txt") ? "1" : "2");
      } else {
        ASSERT_TRUE(norv::test::have_tool("lnkinfo"));
        std::string info;
        ASSERT_EQ(norv::test::run_tool({"lnkinfo", arrived.string()}, &info), 0) << info;
        EXPECT_NE(info.find("E:\\" + std::string(name)), std::string::npos) << info;
      }
    }
    // Nothing else lands beside the pictures.
    EXPECT_EQ(fs::exists(drive_ / "pics" / "one.txt"), std::string(row.into) == "pics" && row.suffix[0] == '\0');
  }
}

TEST_F(BinbrowseDrop, ACopyStopsAtAnExistingFileAndKeepsIt) {
  norv::test::write_file(drive_ / "pics" / "one.txt", "mine");
  EXPECT_EQ(Drop("600,400", ""), 0);
  EXPECT_EQ(norv::test::file_text(drive_ / "pics" / "one.txt"), "mine");
  EXPECT_FALSE(fs::exists(drive_ / "pics" / "two.txt"));
}

}  // namespace
