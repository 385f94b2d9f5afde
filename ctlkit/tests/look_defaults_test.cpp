// The process-wide look defaults: the built-in block byte for byte, and each configuration key
// with its value form (numbers cut to the field's width, colours as r,g,b, the face cut to 29
// characters), read from a configuration file found the way the library finds it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ctlkit/look_block.h"
#include "ctlkit/look_config.h"
#include "norv/test_support.h"
#include "win/file.h"

namespace {

using ctlkit::LookBlock;

// The bytes are copied out with memcpy, so an offset needs no alignment and no matching member
// type. The caller must keep offset + 4 within the block.
std::int32_t Int32At(const LookBlock& block, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(&block) + offset, 4);
  return value;
}

// The result is signed: a stored 0xFFFF reads as -1, and widening it to 32 bits for a comparison
// keeps the sign.
std::int16_t Int16At(const LookBlock& block, std::size_t offset) {
  std::int16_t value;
  std::memcpy(&value, reinterpret_cast<const BYTE*>(&block) + offset, 2);
  return value;
}

// Fields are addressed by byte offset instead of by name, so moving or resizing a member fails
// here even when its value is still right.
TEST(LookDefaults, BuiltInBlockByOffset) {
  const LookBlock block = ctlkit::BuiltInLookBlock();
  struct Field {
    std::size_t offset;
    int width;
    std::int32_t value;
  };
  const std::vector<Field> fields = {
      {0, 4, 0},           {4, 4, 0},           {38, 2, 14},         {40, 2, 3},
      {44, 4, 0x20C0FF},   {48, 4, 0xA0A0FF},   {52, 4, 0x20C0FF},   {56, 4, 0x500018},
      {60, 4, 0xA00C30},   {64, 4, 0x780624},   {68, 4, 0x00FFFF},   {72, 4, 0x00C8C8},
      {76, 4, 0x969696},   {80, 4, 0},          {84, 4, 0x404040},   {88, 4, 0x808080},
      {92, 4, -1},         {96, 4, -1},         {100, 4, 0},         {104, 4, 0},
      {108, 2, 5},         {110, 2, 0},         {112, 2, 96},        {114, 2, 30},
      {116, 2, 160},       {200, 4, 0},         {204, 4, 255},       {208, 4, 0},
      {212, 4, 0},         {216, 4, 0},         {220, 4, 0},         {224, 4, 0},
      {228, 4, 0},         {232, 4, 0},         {236, 4, 1},         {240, 4, 1},
      {244, 4, 0},
  };
  for (const Field& f : fields) {
    const std::int32_t got = f.width == 4 ? Int32At(block, f.offset) : Int16At(block, f.offset);
    EXPECT_EQ(got, f.value) << "offset " << f.offset;
  }
  EXPECT_STREQ(block.font_face, "Arial");
  EXPECT_EQ(block.text[0], '\0');
  // Everything past the face's terminator and the padding is zero, so saved blocks compare.
  const auto* bytes = reinterpret_cast<const BYTE*>(&block);
  // The face starts at byte 8. "Arial" and its terminator take bytes 8 to 13, so the loop covers
  // 14 to 37, up to the 16-bit value at 38.
  for (std::size_t i = 8 + 6; i < 38; ++i) EXPECT_EQ(bytes[i], 0) << "face byte " << i;
  // Bytes 42 and 43 separate the 16-bit value at 40 from the 32-bit one at 44, and 198 and 199
  // come just before the value at 200. A memcmp of whole blocks reads them too.
  for (std::size_t i : {42u, 43u, 198u, 199u}) EXPECT_EQ(bytes[i], 0) << "padding byte " << i;
}

struct KeyCase {
  const char* line;
  std::size_t offset;
  int width;
  std::int32_t value;
};

TEST(LookDefaults, EachKeyFromTheConfiguration) {
  // Colours are stored with red in the low byte. "256,257,-1" keeps the low eight bits of each
  // part, 0, 1 and 255, which gives 0xFF0100; parts left out count as 0, so "7" gives 0x000007.
  // The font size 70000 wraps to 70000 - 65536 = 4464. The last row shows that a key matches in
  // capitals and that a number ends at its first non-digit.
  const std::vector<KeyCase> cases = {
      {"border.x=3", 0, 4, 3},
      {"border.y=-2", 4, 4, -2},
      {"font.size=70000", 38, 2, std::int16_t(70000)},
      {"font.style=1", 40, 2, 1},
      {"control.text.color=255,0,0", 44, 4, 0x0000FF},
      {"control.text.color.high=0,255", 48, 4, 0x00FF00},
      {"control.text.color.excited=1,2,3", 52, 4, 0x030201},
      {"control.color=256,257,-1", 56, 4, 0xFF0100},
      {"control.color.high=10,20,30", 60, 4, 0x1E140A},
      {"control.color.excited=0,0,255", 64, 4, 0xFF0000},
      {"control.glow.color=9,9,9", 68, 4, 0x090909},
      {"control.glow.color.excited=7", 72, 4, 0x000007},
      {"control.handle.width=12", 92, 4, 12},
      {"control.handle.height=13", 96, 4, 13},
      {"control.track.width=40", 100, 4, 40},
      {"control.track.height=41", 104, 4, 41},
      {"control.edge.size=2", 108, 2, 2},
      {"control.glow.spill=4", 110, 2, 4},
      {"control.glow.alpha=200", 112, 2, 200},
      {"control.glow.alpha.excited=100", 114, 2, 100},
      {"CONTROL.BULB.ALPHA=12x", 116, 2, 12},
  };
  for (const KeyCase& c : cases) {
    LookConfig config;
    ASSERT_EQ(config.Parse(std::string(c.line) + "\n"), S_OK) << c.line;
    // The defaults are shared by the whole process, so this read must also undo the key set by the
    // previous case.
    ctlkit::ReadLookDefaults(&config);
    const LookBlock block = ctlkit::LookDefaults();
    const std::int32_t got = c.width == 4 ? Int32At(block, c.offset) : Int16At(block, c.offset);
    EXPECT_EQ(got, c.value) << c.line;
    // Only that field moved.
    LookBlock expected = ctlkit::BuiltInLookBlock();
    // The tested bytes are taken from the result itself, so the memcmp below can fail only on a
    // byte outside the field, padding included.
    std::memcpy(reinterpret_cast<BYTE*>(&expected) + c.offset, reinterpret_cast<const BYTE*>(&block) + c.offset,
                std::size_t(c.width));
    EXPECT_EQ(std::memcmp(&expected, &block, sizeof block), 0) << c.line;
  }
}

TEST(LookDefaults, FileSetsFaceAndPeriodAndEveryReadStartsFromBuiltIns) {
  const auto folder = norv::test::fresh_dir("look_defaults");
  std::filesystem::create_directories(folder / "Config");
  // The temporary stream closes at the end of this statement, which puts the text on disk before
  // LoadLookConfig looks for it.
  std::ofstream(folder / "Config" / "XEng.cfg")
      << "; the look of this panel\r\nfont.name=A face name longer than twenty-nine characters\r\n"
         "control.excitement.timeout=0\r\nborder.x=6\r\n";
  // The configuration is found from the current directory. That belongs to the process, so it
  // stays changed after this test.
  ASSERT_TRUE(SetCurrentDirectoryA(folder.string().c_str()));
  ASSERT_TRUE(LoadLookConfig());
  ctlkit::ReadLookDefaults();
  LookBlock block = ctlkit::LookDefaults();
  // The face field has 30 bytes, from offset 8 to 38, so 29 characters and the terminator fit.
  EXPECT_STREQ(block.font_face, "A face name longer than twent");
  EXPECT_EQ(block.border_x, 6);
  // A timeout of 0 in the file is a value in its own right and does not fall back to the default
  // period.
  EXPECT_EQ(ctlkit::ExcitementPeriod(), 0);
  // The configuration has to be gone before the next read, which checks the case without one.
  EXPECT_EQ(ReleaseLookConfig(), 0);

  // Without a configuration every value is back to the built-in one.
  ctlkit::ReadLookDefaults();
  block = ctlkit::LookDefaults();
  const LookBlock built_in = ctlkit::BuiltInLookBlock();
  EXPECT_EQ(std::memcmp(&block, &built_in, sizeof block), 0);
  EXPECT_EQ(ctlkit::ExcitementPeriod(), ctlkit::kDefaultExcitementPeriod);
}

}  // namespace
