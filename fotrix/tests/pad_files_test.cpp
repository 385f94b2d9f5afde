// Names in the pad folder: raw and snap file names, the number of a new raw file (a free four-digit
// one even when the highest is taken) and the variants of a raw frame.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "norv/test_support.h"
#include "pad/pad_files.h"

namespace {

namespace fs = std::filesystem;

// The path has no separator at its end, so one is added to give the calls below a folder that a
// file name can follow directly.
std::string Folder(const fs::path& path) { return path.string() + "/"; }

void Files(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) norv::test::write_file(folder / name, "x");
}

// A snap name is the raw number followed by the variant, four digits each: 0x1A and 2 give 001A
// then 0002.
TEST(PadFiles, NamesRawAndSnapFilesInFourHexDigits) {
  EXPECT_EQ(fotrix::RawFileName(0), "S0000.fud");
  EXPECT_EQ(fotrix::RawFileName(0xBEEF), "SBEEF.fud");
  EXPECT_EQ(fotrix::SnapFileName(0x1A, 2), "S001A0002.spd");
  EXPECT_EQ(fotrix::SnapFileName(0xFFFF, 0xFFFF), "SFFFFFFFF.spd");
}

// The usual answer is the highest number plus one, read as hexadecimal: 00ab gives 0xAC. After
// FFFF that would need a fifth digit, so the lowest gap is taken, 2 when 0 and 1 exist. S10000 is
// ignored, otherwise the answer could not be 5.
TEST(PadFiles, NewRawFilesTakeAFreeFourDigitNumber) {
  const struct {
    const char* name;
    std::initializer_list<const char*> files;
    int expected;
  } cases[] = {
      {"empty", {}, 0},
      {"after the highest", {"S0000.fud", "S0003.fud", "S00030000.spd"}, 4},
      {"lower case digits", {"S00ab.fud"}, 0xAC},
      {"highest taken: the lowest free", {"S0000.fud", "S0001.fud", "SFFFF.fud"}, 2},
      {"five digits are not the pad's", {"S0004.fud", "S10000.fud"}, 5},
      {"not a number", {"Sxyz.fud", "notes.fud"}, 0},
  };
  // Gives each case a folder of its own, so files from one row cannot change the number found in
  // the next.
  int index = 0;
  for (const auto& c : cases) {
    const fs::path folder = norv::test::fresh_dir("raw-" + std::to_string(index++));
    Files(folder, c.files);
    EXPECT_EQ(fotrix::NewRawNumber(Folder(folder)), c.expected) << c.name;
  }
  // A folder named like a raw file is not one.
  const fs::path folder = norv::test::fresh_dir("raw-folder");
  // Counted as a file, this would make the answer 10 instead of 0.
  fs::create_directory(folder / "S0009.fud");
  EXPECT_EQ(fotrix::NewRawNumber(Folder(folder)), 0);
}

TEST(PadFiles, EveryNumberTakenLeavesNone) {
  const fs::path folder = norv::test::fresh_dir("raw-full");
  // The bound is inclusive: leaving out the last number would leave it free to be returned.
  for (int n = 0; n <= fotrix::kLargestPadNumber; ++n) {
    const fs::path file = folder / fotrix::RawFileName(n);
    // The stream is a temporary, closed at the end of the statement, so the loop never holds more
    // than one file open.
    std::ofstream(file).put('x');
  }
  EXPECT_EQ(fotrix::NewRawNumber(Folder(folder)), std::nullopt);
}

TEST(PadFiles, FindsTheHighestVariantOfARawFrame) {
  const fs::path folder = norv::test::fresh_dir("variants");
  // No value means the raw file itself is missing, while -1 below means it exists but has no
  // variants yet.
  EXPECT_EQ(fotrix::HighestVariant(Folder(folder), 0), std::nullopt) << "no raw file";
  Files(folder, {"S0000.fud"});
  EXPECT_EQ(fotrix::HighestVariant(Folder(folder), 0), -1);
  // S00010005 is variant 5 of raw frame 1 and must not affect frame 0, whose highest variant is
  // the hexadecimal 000A.
  Files(folder, {"S00000000.spd", "S00000001.spd", "S0000000A.spd", "S00010005.spd", "S0001.fud"});
  EXPECT_EQ(fotrix::HighestVariant(Folder(folder), 0), 0xA);
  EXPECT_EQ(fotrix::HighestVariant(Folder(folder), 1), 5);
}

}  // namespace
