// lookmake's look files as another reader sees them (python3-olefile): a storage per size with
// the eight class pictures, each a 16-byte header and its pixels, and the look's picon bitmap in
// the root; bad sizes are refused and leave no file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "norv/test_support.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPython = "/usr/bin/python3";

std::string program(const char* name) { return (norv::test::bin_dir() / name).string(); }

TEST(Lookmake, OlefileListsEveryClassPictureOfEverySize) {
  // Checked first, so that a missing Python module is reported as such and not as a fault in the
  // look file.
  ASSERT_EQ(norv::test::run_tool({kPython, "-c", "import olefile"}), 0) << "python3-olefile is missing";
  const fs::path out = norv::test::fresh_dir("lookmake") / "look.rjv";
  ASSERT_EQ(norv::test::run_tool({program("lookmake"), out.string(), "--size", "64x48", "--size", "32x24"}), 0);
  // Each entry is a list of path parts, and sorting compares them by character code: "32x24" comes
  // before "64x48", and "_picon.bmp" comes last. The header is read as four little-endian 32-bit
  // integers, and the length check ties the pixel count to the size it states.
  const char* script =
      "import olefile, struct, sys\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "for entry in sorted(o.listdir()):\n"
      "    data = o.openstream(entry).read()\n"
      "    if entry[0] == '_picon.bmp':\n"
      "        print(entry[0], data[:2].decode(), len(data))\n"
      "    else:\n"
      "        kind, w, h, _ = struct.unpack('<4i', data[:16])\n"
      "        print('/'.join(entry), kind, w, h, len(data) == 16 + w * h * 3)\n";
  std::string listing;
  ASSERT_EQ(norv::test::run_tool({kPython, "-c", script, out.string()}, &listing), 0);
  std::vector<std::string> lines;
  std::istringstream in(listing);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  // The link pictures are a quarter of the tile width: 32 / 4 = 8 and 64 / 4 = 16. The picon
  // follows the first size given, 64x48, so it has 54 + 64 * 3 * 48 = 9270 bytes.
  const std::vector<std::string> expected{
      "32x24/audio 1 32 24 True",   "32x24/folder 1 32 24 True", "32x24/image 1 32 24 True",
      "32x24/link 1 8 8 True",      "32x24/music 1 32 24 True",  "32x24/rjv 1 32 24 True",
      "32x24/show 1 32 24 True",    "32x24/unknown 1 32 24 True", "64x48/audio 1 64 48 True",
      "64x48/folder 1 64 48 True",  "64x48/image 1 64 48 True",  "64x48/link 1 16 16 True",
      "64x48/music 1 64 48 True",   "64x48/rjv 1 64 48 True",    "64x48/show 1 64 48 True",
      "64x48/unknown 1 64 48 True", "_picon.bmp BM 9270",
  };
  // Comparing the whole list also catches extra entries, not just missing ones.
  EXPECT_EQ(lines, expected);
}

TEST(Lookmake, BadSizesAreRefusedAndLeaveNoFile) {
  const fs::path out = norv::test::fresh_dir("lookmake_bad") / "look.rjv";
  // One case for each way to fail: no height, below the minimum of 8, text after the size, and
  // above the maximum of 1024.
  for (const char* size : {"64", "4x4", "64x48x2", "5000x10"}) {
    EXPECT_EQ(norv::test::run_tool({program("lookmake"), out.string(), "--size", size}), 1) << size;
    EXPECT_FALSE(fs::exists(out)) << size;
  }
}

}  // namespace
