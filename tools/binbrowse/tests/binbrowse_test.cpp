// binbrowse on a folder of pictures on a mapped drive: it ends once the picons in view are
// loaded, prints the item count and writes the window's picture; bad arguments are refused.
// Files dragged in from outside onto its window are copied, moved or linked into the folder or
// the folder item under the drop, as the keys say.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "norv/desktop_test.h"
#include "norv/test_support.h"
#include "support/bmp_fixture.h"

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
