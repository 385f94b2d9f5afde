// The parts of a format's file name and the sample name the naming switches make.
#include <gtest/gtest.h>

#include "panel/naming.h"

namespace {

using pixoptions::BuildSampleName;
using pixoptions::SampleTexts;
using pixoptions::SetNamingFlag;
using pixoptions::SplitFileName;

// The folder is dropped and the extension comes back in capitals with its dot. A dot between
// digits stays in the number, so Pic1.5x.tga gives 1.5. Only the first run of digits counts: 12ab3
// gives 12, and the later 3 stays in the trailing part.
TEST(Naming, FileNamesSplitAroundTheirNumber) {
  const struct {
    const char* name;
    const char* leading;
    const char* number;
    const char* trailing;
    const char* extension;
    bool has_number;
  } cases[] = {
      {"C:\\Pics\\Shot0042b.bmp", "Shot", "0042", "b", ".BMP", true},
      {"C:\\Pics\\Pic1.5x.tga", "Pic", "1.5", "x", ".TGA", true},
      {"C:\\Pics\\Plain.jpg", "Plain", "", "", ".JPG", false},
      {"C:\\Pics\\12ab3.png", "", "12", "ab3", ".PNG", true},
  };
  for (const auto& c : cases) {
    const pixoptions::FileNameParts parts = SplitFileName(c.name);
    EXPECT_EQ(parts.leading, c.leading) << c.name;
    EXPECT_EQ(parts.number, c.number) << c.name;
    EXPECT_EQ(parts.trailing, c.trailing) << c.name;
    EXPECT_EQ(parts.extension, c.extension) << c.name;
    EXPECT_EQ(parts.has_number, c.has_number) << c.name;
  }
}

// Starts from a zeroed record, so a toggle left out of the list reads as off.
PixvertOptions WithFlags(std::initializer_list<int> toggles) {
  PixvertOptions record{};
  for (int toggle : toggles) SetNamingFlag(&record, toggle, 1);
  return record;
}

// Toggle 1 must land in prefixIgnoresCase and toggle 5 in compareExtensions, with a neighbouring
// field untouched. EXPECT_EQ takes its arguments by reference, which a packed field does not
// allow, hence the local copies.
TEST(Naming, FlagsLiveInTheSequenceBlock) {
  PixvertOptions record{};
  SetNamingFlag(&record, 1, 1);
  SetNamingFlag(&record, 5, 1);
  // The packed record's fields are read by value.
  const std::int32_t prefix = record.sequence.prefixIgnoresCase, extensions = record.sequence.compareExtensions,
                     suffix = record.sequence.compareSuffixLength;
  EXPECT_EQ(prefix, 1);      // offset 50
  EXPECT_EQ(extensions, 1);  // offset 46
  EXPECT_EQ(suffix, 0);
}

// Toggle 4 is offered only with 2 on, and toggle 3 only with both 2 and 4. The samples follow:
// without 2 the trailing part is a question mark, with 2 alone it is any1, and with 4 it is the
// text, in capitals if 3 is on.
TEST(Naming, SamplesWithoutTexts) {
  const SampleTexts none;
  const struct {
    PixvertOptions record;
    const char* sample;
    bool toggle3, toggle4;
  } cases[] = {
      {WithFlags({}), "LEADING TEXT12345?.???", false, false},
      {WithFlags({1, 2, 3, 4, 5}), "leading text12345TEXT.BMP", true, true},
      {WithFlags({2, 4}), "LEADING TEXT12345text.???", true, true},
      {WithFlags({2}), "LEADING TEXT12345any1.???", false, true},
      {WithFlags({2, 3}), "LEADING TEXT12345any1.???", false, true},  // toggle 3 off whatever flag 58 holds
  };
  for (const auto& c : cases) {
    const pixoptions::SampleName sample = BuildSampleName(c.record, none);
    EXPECT_EQ(sample.text, c.sample);
    EXPECT_EQ(sample.toggle3_enabled, c.toggle3) << c.sample;
    EXPECT_EQ(sample.toggle4_enabled, c.toggle4) << c.sample;
  }
}

TEST(Naming, SamplesFromAFileName) {
  SampleTexts texts;
  pixoptions::TakeFileNameTexts("C:\\Pics\\Shot0042b.bmp", &texts);
  EXPECT_EQ(BuildSampleName(WithFlags({1, 2, 4, 5}), texts).text, "shot0042b.BMP");
  EXPECT_EQ(BuildSampleName(WithFlags({2, 3, 4}), texts).text, "SHOT0042B.???");
  // Without digits the number keeps its default.
  SampleTexts plain;
  pixoptions::TakeFileNameTexts("C:\\Pics\\Plain.jpg", &plain);
  // Toggle 2 is off here, so the trailing part stays a question mark.
  EXPECT_EQ(BuildSampleName(WithFlags({1, 5}), plain).text, "plain12345?.JPG");
}

}  // namespace
