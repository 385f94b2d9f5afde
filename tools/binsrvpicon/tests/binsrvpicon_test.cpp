// binsrvpicon: a smooth picture through encode and decode keeps at least 28 dB, damaged records
// are refused without output, and get asks a picon store on a mapped drive for each path.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "norv/test_support.h"

namespace fs = std::filesystem;

namespace {

// The name is joined to the binaries' folder and may climb out of it, as the look module's
// "../tests/rvx_test_look.so" does.
std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

// A 24-bit BMP of a smooth picture.
std::string bmp(int width, int height) {
  // Rows are padded to a multiple of four bytes. The widths used here (32 to 128, all multiples of
  // 4) already end on one: 60 * 3 = 180.
  const int stride = (width * 3 + 3) & ~3;
  std::string bytes(54 + std::size_t(stride) * std::size_t(height), '\0');
  auto put32 = [&](std::size_t at, std::uint32_t value) {
    // Low byte first, as BMP fields are stored, whatever the byte order of the host.
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char(value >> (8 * i));
  };
  bytes[0] = 'B';
  bytes[1] = 'M';
  // The pixels start at 54, after the 14-byte file header and the 40-byte info header. The size
  // fields at 2 and 34 stay zero here, while the tool fills them in, so headers of input and
  // output cannot be compared byte for byte.
  put32(10, 54);
  put32(14, 40);
  put32(18, std::uint32_t(width));
  put32(22, std::uint32_t(height));
  // Planes and bits per pixel are 16-bit fields; writing the low byte is enough because the string
  // starts zeroed.
  bytes[26] = 1;
  bytes[28] = 24;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const std::size_t at = 54 + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 3;
      // Each channel changes slowly and stays inside a byte: blue 40 to 189, green 60 to 179, red
      // 38 to 218.
      bytes[at] = char(40 + 150 * x / width);
      bytes[at + 1] = char(60 + 120 * y / height);
      bytes[at + 2] = char(128 + 90 * std::sin((x + y) / 9.0));
    }
  return bytes;
}

// Both files must have the same size, since b is read at a's indices. The headers are skipped. The
// limit of 28 dB allows a mean squared error of about 103, roughly 10 levels per byte.
double psnr(const std::string& a, const std::string& b) {
  double squared = 0;
  for (std::size_t i = 54; i < a.size(); ++i) {
    const double d = double(std::uint8_t(a[i])) - double(std::uint8_t(b[i]));
    squared += d * d;
  }
  return 10 * std::log10(255.0 * 255.0 / (squared / double(a.size() - 54)));
}

TEST(Binsrvpicon, ASmoothPictureSurvivesEncodeAndDecode) {
  const auto dir = norv::test::fresh_dir("binsrvpicon_codec");
  norv::test::write_file(dir / "in.bmp", bmp(64, 48));
  ASSERT_EQ(norv::test::run_tool({program("binsrvpicon"), "encode", (dir / "in.bmp").string(), (dir / "a.rec").string()}), 0);
  const std::string record = norv::test::file_text(dir / "a.rec");
  ASSERT_GT(record.size(), 32u);
  EXPECT_EQ(record.substr(0, 8), std::string(8, '\0'));
  // 64 * 48 * 3 is 9216 bytes, the size of the bare pixels, so a record holding them uncoded would
  // fail here.
  EXPECT_LT(record.size(), 64u * 48u * 3u);
  ASSERT_EQ(norv::test::run_tool({program("binsrvpicon"), "decode", (dir / "a.rec").string(), (dir / "out.bmp").string()}),
            0);
  const std::string in = norv::test::file_text(dir / "in.bmp"), out = norv::test::file_text(dir / "out.bmp");
  // Must come before psnr, which would otherwise read past the end of a shorter output.
  ASSERT_EQ(out.size(), in.size());
  EXPECT_GE(psnr(in, out), 28.0);
}

TEST(Binsrvpicon, DamagedRecordsAndPicturesAreRefusedWithoutOutput) {
  const auto dir = norv::test::fresh_dir("binsrvpicon_refused");
  norv::test::write_file(dir / "in.bmp", bmp(64, 48));
  // 60 is no multiple of 8, while 60 * 48 = 2880 pixels is well under the limit, so the side rule
  // alone is tested.
  norv::test::write_file(dir / "odd.bmp", bmp(60, 48));
  ASSERT_EQ(norv::test::run_tool({program("binsrvpicon"), "encode", (dir / "in.bmp").string(), (dir / "a.rec").string()}), 0);
  const std::string record = norv::test::file_text(dir / "a.rec");
  // Keeps the 32-byte header and 68 bytes of data, so the header is whole and the data is not.
  norv::test::write_file(dir / "cut.rec", record.substr(0, 100));
  std::string wide = record;
  // Bytes 12 and 13 become F8 FF, which as a little-endian 16-bit number is 65528, or -8 when
  // signed. Both are multiples of 8, so a check of that rule alone would not refuse it.
  wide[12] = char(0xF8);
  wide[13] = char(0xFF);
  norv::test::write_file(dir / "wide.rec", wide);
  for (const char* name : {"cut.rec", "wide.rec"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(norv::test::run_tool({program("binsrvpicon"), "decode", (dir / name).string(), (dir / "out.bmp").string()}), 3);
    EXPECT_FALSE(fs::exists(dir / "out.bmp"));
  }
  EXPECT_EQ(norv::test::run_tool({program("binsrvpicon"), "encode", (dir / "odd.bmp").string(), (dir / "b.rec").string()}), 3);
  EXPECT_FALSE(fs::exists(dir / "b.rec"));
}

TEST(Binsrvpicon, GetAsksTheStoreForEachPath) {
  // The look object's stand-in: the store starts only with a look object registered.
  ASSERT_EQ(norv::test::run_tool({program("regsvr32"), "/s", program("../tests/rvx_test_look.so")}), 0);
  const auto drive = norv::test::fresh_dir("binsrvpicon_drive");
  const auto out = norv::test::fresh_dir("binsrvpicon_out");
  fs::create_directories(drive / "P");
  norv::test::write_file(drive / "P" / "a.bmp", bmp(128, 96));
  norv::test::write_file(drive / "P" / "b.txt", "text");
  // Maps D: to the test's own folder for the tool runs that follow; it has to be set before the
  // first get.
  setenv("NORV_DRIVE_D", drive.c_str(), 1);
  std::string printed;
  EXPECT_EQ(norv::test::run_tool({program("binsrvpicon"), "get", "D:\\P\\a.bmp", "D:\\P\\b.txt", "--size", "64x48", "--out",
                                  out.string()},
                                 &printed),
            5);
  // One line per path in the order given. 00000004 has the top bit clear and counts as success, so
  // its picture is written; 80000018 is a failure and turns the exit status into 5.
  EXPECT_EQ(printed, "00000004 D:\\P\\a.bmp\n80000018 D:\\P\\b.txt\n");
  EXPECT_TRUE(fs::exists(out / "a.bmp.bmp"));
  EXPECT_FALSE(fs::exists(out / "b.txt.bmp"));
  // From the cache twice: the coded picon differs from the one first made, so the file is
  // replaced once; the second time it already holds the picture and is left as it was.
  struct stat before {}, after {};
  for (int run = 0; run < 2; ++run) {
    // Taken anew in each pass, so after the loop before and after bracket the second run only, and
    // the replacement in the first run does not disturb the inode check.
    ASSERT_EQ(stat((out / "a.bmp.bmp").c_str(), &before), 0);
    printed.clear();
    ASSERT_EQ(norv::test::run_tool({program("binsrvpicon"), "get", "D:\\P\\a.bmp", "--size", "64x48", "--out",
                                    out.string()},
                                   &printed),
              0);
    EXPECT_EQ(printed, "00000000 D:\\P\\a.bmp\n");
    ASSERT_EQ(stat((out / "a.bmp.bmp").c_str(), &after), 0);
  }
  EXPECT_EQ(after.st_ino, before.st_ino);
  // A smaller picon replaces it.
  printed.clear();
  ASSERT_EQ(norv::test::run_tool({program("binsrvpicon"), "get", "D:\\P\\a.bmp", "--size", "32x24", "--out", out.string()},
                                 &printed),
            0);
  EXPECT_EQ(printed, "00000000 D:\\P\\a.bmp\n");
  // A row of 32 * 3 = 96 bytes needs no padding, giving 2358 bytes against 9270 for the 64x48
  // picture.
  EXPECT_EQ(fs::file_size(out / "a.bmp.bmp"), 54u + 32u * 3u * 24u);
  // The cache lies on the mapped drive, which is how one run of the tool finds what an earlier run
  // stored.
  EXPECT_TRUE(fs::exists(drive / "Program Files" / "Norv" / "Cache" / "Icons"));
  unsetenv("NORV_DRIVE_D");
}

}  // namespace
